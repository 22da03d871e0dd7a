#pragma once

#include "CoreMinimal.h"
#include "ReferenceSkeleton.h"

/**
 * Builds a reference skeleton from a glTF 2.0 file (.gltf JSON text or .glb binary), the way an engine importer
 * brings a model in:
 * - The bones are the joints of the file's first skin and their ancestors; without a skin, every node that carries
 *   no mesh. A bone's parent is its nearest ancestor among the bones, parents come before children (depth first, in
 *   the order the file lists children), and the bones must form a single tree.
 * - Each bone's component-space rotation and translation are composed from the nodes' translation, rotation and
 *   scale ("matrix" nodes are decomposed); a parent's scale scales its children's translations, shear is ignored.
 * - The file's right-handed, Y-up metres become the engine's frame by the mirror that swaps Y and Z: a position
 *   (x, y, z) becomes 100 * (x, z, y) centimetres and a rotation quaternion (x, y, z, w) becomes (-x, -z, -y, w).
 * - Each bone's reference transform is its converted component-space transform relative to its parent's, with unit
 *   scale, so a file whose nodes carry scale (a root scaled by 0.01, say) imports at its true size.
 * Meshes, animations and buffers are not read. Unnamed nodes are called "Node<index>". Any thread; no shared state.
 */
class FGltfSkeletonLoader
{
public:
	/**
	 * Loads the file at Filename. On success fills OutSkeleton (emptied first) and returns true; otherwise returns
	 * false, leaves OutSkeleton empty and puts the reason, with the file name, in OutError.
	 */
	static bool LoadFromFile(const FString& Filename, FReferenceSkeleton& OutSkeleton, FString& OutError);

	/** As LoadFromFile, for a file's contents in memory: binary when they start with the .glb magic, JSON otherwise. */
	static bool LoadFromMemory(const uint8* Data, int64 NumBytes, FReferenceSkeleton& OutSkeleton, FString& OutError);
};
