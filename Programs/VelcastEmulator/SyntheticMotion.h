#pragma once

#include "StreamPose.h"

#include <cstdint>

namespace VelcastEmulator
{
	/**
	 * Generated motion for one performer: the hips walk a circle while every bone swings on smooth sines of time,
	 * with amplitudes, frequencies and phases that depend on the performer's index, so that performers move
	 * differently and the same index and time always give the same pose. Units are centimetres (Y up).
	 * Spine3 and the in-hand bones stay identity, as in converted takes; positions with displacement come from a
	 * fixed humanoid rest skeleton moved by the rotations, relative to the hips.
	 */
	class FSyntheticMotion
	{
	public:
		explicit FSyntheticMotion(int32_t PerformerIndex);

		/** The pose at Seconds (any value, also beyond the nominal take length). */
		void Sample(double Seconds, FStreamPose& OutPose) const;

		/** Nominal take length for playing once: 10 s. */
		static constexpr double TakeSeconds = 10.0;

	private:
		void SampleHips(double Seconds, FTriple& OutRotation, FTriple& OutPosition) const;
		double GetGaitHz() const;

		int32_t PerformerIndex = 0;
	};
}
