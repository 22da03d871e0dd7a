#pragma once

#include "FaultInjector.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/** One bone transform as the host's frame file lists it: qx, qy, qz, qw, tx, ty, tz, sx, sy, sz. */
using FTransformValues = std::array<float, 10>;

/** One line of the host's --frames-out file. */
struct FRecordedFrame
{
	std::string Subject;
	std::string Source;
	double Time = 0.0;
	std::vector<FTransformValues> Transforms;
};

/** Reads a --frames-out file; false with the reason in OutError when a line is not a frame. */
bool ReadFramesFile(const std::string& Path, std::vector<FRecordedFrame>& OutFrames, std::string& OutError);

/** The number of whole lines in the file at Path (0 when it does not exist yet). */
int CountFileLines(const std::string& Path);

/** What the emulator is told to play: synthetic performers, each sending Count packets. */
struct FSyntheticStream
{
	int32_t Performers = 2;
	int32_t Count = 60;
	double Rate = 240.0;
	bool bDisplacement = false;
	bool bReference = false;
	VelcastEmulator::FFaultRates FaultRates{};
	uint64_t Seed = 1;

	/** The emulator's options for this stream (without the transport). */
	std::vector<std::string> GetEmulatorArguments() const;
};

/** One packet as the emulator sends it, and the fault it suffered on the way out (-1 for none). */
struct FEmulatedPacket
{
	std::string Subject;
	std::vector<uint8_t> Bytes;
	int32_t Fault = -1;
};

/**
 * The emulator's packets for Stream in the order it sends them, reproduced from its own motion, packet writer and
 * fault injector with the same seed.
 */
std::vector<FEmulatedPacket> ReproduceStream(const FSyntheticStream& Stream);

/**
 * The transforms the decoder must give for one accepted packet, computed here from the packet's floats: position
 * (a, -b, c), rotation qZ(-A)·qX(-B)·qY(-C) in single precision, unit scale. HolderPositions holds the positions that
 * the receiving network object kept from earlier packets (bones without a position in this packet keep theirs) and
 * is updated.
 */
std::vector<FTransformValues> DecodeExpected(const std::vector<uint8_t>& Packet, std::array<std::array<float, 3>, 59>& HolderPositions);

/**
 * How far apart two decoded values are allowed to be: rotation components (index < 4) within a few units in the last
 * place of their own size or of 1 (their scale), translations and scales exactly equal.
 */
bool ValuesMatch(float Actual, float Expected, int32_t Index);
