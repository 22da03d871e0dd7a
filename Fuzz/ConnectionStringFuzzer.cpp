// Parses arbitrary text as a connection string. Whatever the text, parsing returns a source or nothing and never
// crashes; a source that comes back is written out again in the form the creation panel writes
// ("Local, 1|0, Remote") and that text must parse to the same three values.
#include "ConnectionString.h"
#include "OstrelLiveLinkSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size > 4096)
	{
		return 0;
	}
	const FString Text(int32(Size), reinterpret_cast<const TCHAR*>(Data));
	const TSharedPtr<FOstrelLiveLinkSource> Source = ParseConnectionString(Text);
	if (!Source.IsValid())
	{
		return 0;
	}
	int32 Commas = 0;
	for (size_t Index = 0; Index < Size; ++Index)
	{
		Commas += Data[Index] == ',' ? 1 : 0;
	}
	Require(Commas >= 2);

	const FString Written = Source->GetLocalEndpoint().ToString() + TEXT(", ") + (Source->IsUDP() ? TEXT("1") : TEXT("0")) + TEXT(", ") +
		Source->GetRemoteEndpoint().ToString();
	const TSharedPtr<FOstrelLiveLinkSource> Again = ParseConnectionString(Written);
	Require(Again.IsValid());
	Require(Again->GetLocalEndpoint() == Source->GetLocalEndpoint());
	Require(Again->IsUDP() == Source->IsUDP());
	Require(Again->GetRemoteEndpoint() == Source->GetRemoteEndpoint());
	return 0;
}
