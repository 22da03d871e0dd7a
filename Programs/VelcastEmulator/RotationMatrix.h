#pragma once

#include <array>

namespace VelcastEmulator
{
	/** Three angles in degrees, or a position, in the order they travel on the wire. */
	using FTriple = std::array<double, 3>;

	/**
	 * A 3x3 rotation matrix in double precision acting on column vectors in a right-handed frame: A * B rotates
	 * by B first, then by A. Rotations about one axis are counter-clockwise looking down that axis.
	 */
	struct FRotationMatrix
	{
		/** Row-major elements, M[Row][Column]. */
		std::array<std::array<double, 3>, 3> M = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};

		static FRotationMatrix Identity() { return FRotationMatrix(); }

		/** Rotation by Degrees about the axis with index Axis (0 = X, 1 = Y, 2 = Z). */
		static FRotationMatrix AboutAxis(int Axis, double Degrees);

		/** Ry(A) * Rx(B) * Rz(C), angles in degrees: the rotation a stream triple (A, B, C) stands for. */
		static FRotationMatrix FromYXZ(const FTriple& Angles);

		/**
		 * The triple (A, B, C) in degrees with Ry(A) * Rx(B) * Rz(C) equal to this rotation; B is in [-90, 90],
		 * A and C in (-180, 180]. At |B| = 90 degrees only A - C (B = 90) or A + C (B = -90) is defined; C is
		 * then 0.
		 */
		FTriple ToYXZ() const;

		FRotationMatrix operator*(const FRotationMatrix& Other) const;

		/** The inverse rotation. */
		FRotationMatrix Transposed() const;

		/** This rotation applied to Vector. */
		FTriple Rotate(const FTriple& Vector) const;

		/** Largest absolute element difference from Other. */
		double MaxDifference(const FRotationMatrix& Other) const;
	};
}
