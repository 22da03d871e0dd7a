// Stands for the engine's Templates/Atomic.h: values shared between threads without a lock.
#pragma once

#include <atomic>

template <typename T>
class TAtomic : public std::atomic<T>
{
public:
	TAtomic() : std::atomic<T>(T())
	{
	}
	TAtomic(T Value) : std::atomic<T>(Value)
	{
	}
	using std::atomic<T>::operator=;

	T Load() const { return this->load(); }
	void Store(T Value) { this->store(Value); }
};
