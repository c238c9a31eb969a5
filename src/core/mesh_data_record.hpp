// MeshDataVorlin: the stored element of the (mesh, data) channel. It is not a
// type of the C interface: the recorder builds it from a mesh's id and the
// counts of its vertices and indices, whose bytes travel in two payload
// records beside the element (vertices at payload index 0, indices at 1).
#pragma once

#include <cstdint>

namespace tamsil {

struct MeshDataVorlin {
  uint64_t mesh_id;
  uint32_t num_vertices;
  uint32_t num_indices;
};

}  // namespace tamsil
