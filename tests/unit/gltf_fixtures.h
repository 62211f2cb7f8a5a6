// Small glTF 2.0 files built in the tests: meshes (one primitive each) with positions, indices
// and texture coordinates, a node hierarchy, materials and images given as JSON, written as a
// .gltf with its buffer as a data URI or as a file beside it, or as a binary .glb.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace gltf {

// Builds small glTF scenes in two steps. partsOf packs the vertex data, indices and images of a
// Model into one binary buffer and writes the JSON that indexes it; gltfText, gltfTextWithFile or
// glbBytes then turns that pair into a finished file. The steps are joined by the marker @URI@,
// since the file forms differ in how the buffer is found. References between meshes, nodes and
// materials are plain positions in the Model's vectors, and JSON fragments are pasted in as given,
// so the caller must keep both valid.
struct Mesh {
    std::vector<float> positions;  // x, y, z per vertex
    std::vector<uint16_t> indices;
    std::vector<float> uvs;     // u, v per vertex, or empty
    std::vector<float> colors;  // r, g, b, a per vertex, or empty
    int material = -1;
};

// mesh is an index into Model::meshes and children are indices into Model::nodes. A negative mesh
// or an empty member is left out of the JSON, so a default Node is written as {}.
struct Node {
    int mesh = -1;
    std::vector<int> children;
    std::string transform;  // JSON members, e.g. "\"translation\":[1,0,0]"
    std::string name;
};

struct Model {
    std::vector<Mesh> meshes;
    std::vector<std::string> materials;  // JSON objects
    std::vector<Node> nodes;
    std::vector<int> roots;
    // The bytes of a whole file per entry, not a path. partsOf labels each one image/png, so they
    // should be PNG data.
    std::vector<std::string> images;    // image files, each stored in the buffer
    std::vector<std::string> textures;  // JSON objects
    // Written last, after a comma that partsOf adds, so the text itself starts with a member name.
    // A member that partsOf already writes would appear twice.
    std::string extra;                  // JSON members added at the top level
};

// The JSON (its buffer's "uri" member left as @URI@) and the binary buffer.
struct Parts {
    std::string json;
    std::string bin;
};

inline std::string numberList(const std::vector<float>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        char number[32];
        // Nine significant digits bring a float back unchanged when it is read again, so the
        // written bounds still match the binary positions. For example 1.0f becomes 1 and 0.1f
        // becomes 0.100000001.
        std::snprintf(number, sizeof number, "%.9g", values[i]);
        text += (i ? "," : "") + std::string(number);
    }
    return text + "]";
}

inline std::string joined(const std::vector<std::string>& items) {
    std::string text;
    // The comma goes before each item but the first, so an empty list gives an empty text that
    // still fits between brackets.
    for (size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text;
}

// The order of the pushes decides the numbers used in the JSON: views and accessors refer to each
// other by position. A first mesh with texture coordinates and no colors gets accessor 0 for
// positions, 1 for texture coordinates and 2 for indices.
inline Parts partsOf(const Model& model) {
    Parts parts;
    std::vector<std::string> views, accessors, meshes, images;
    // Appends one block to the buffer and returns the index of its view. The block starts at a
    // multiple of 4 because float data must be aligned: after 6 bytes of indices, the next view
    // starts at 8. The padding is not counted in the length of the view before it.
    auto addView = [&](const void* data, size_t size, const char* target) {
        while (parts.bin.size() % 4) parts.bin.push_back('\0');
        size_t offset = parts.bin.size();
        parts.bin.append(static_cast<const char*>(data), size);
        // target is either empty or starts with its own comma, because it follows the length
        // directly.
        views.push_back("{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                        ",\"byteLength\":" + std::to_string(size) + target + "}");
        return static_cast<int>(views.size()) - 1;
    };
    for (const Mesh& mesh : model.meshes) {
        size_t vertices = mesh.positions.size() / 3;
        std::vector<float> lo(3, 0), hi(3, 0);
        for (size_t v = 0; v < vertices; ++v)
            for (int a = 0; a < 3; ++a) {
                float value = mesh.positions[v * 3 + a];
                // The first vertex sets both bounds, so the starting zeros never take part.
                // Otherwise a mesh lying wholly at positive x would get a minimum of 0. The square
                // below gives [-1,-1,0] and [1,1,0].
                if (v == 0 || value < lo[a]) lo[a] = value;
                if (v == 0 || value > hi[a]) hi[a] = value;
            }
        int view = addView(mesh.positions.data(), mesh.positions.size() * 4, ",\"target\":34962");
        accessors.push_back("{\"bufferView\":" + std::to_string(view) +
                            ",\"componentType\":5126,\"count\":" + std::to_string(vertices) +
                            ",\"type\":\"VEC3\",\"min\":" + numberList(lo) +
                            ",\"max\":" + numberList(hi) + "}");
        // The index of the accessor just pushed, so it must be read before the next push.
        std::string attributes = "\"POSITION\":" + std::to_string(accessors.size() - 1);
        if (!mesh.uvs.empty()) {
            view = addView(mesh.uvs.data(), mesh.uvs.size() * 4, ",\"target\":34962");
            accessors.push_back("{\"bufferView\":" + std::to_string(view) +
                                ",\"componentType\":5126,\"count\":" +
                                std::to_string(mesh.uvs.size() / 2) + ",\"type\":\"VEC2\"}");
            attributes += ",\"TEXCOORD_0\":" + std::to_string(accessors.size() - 1);
        }
        if (!mesh.colors.empty()) {
            view = addView(mesh.colors.data(), mesh.colors.size() * 4, ",\"target\":34962");
            accessors.push_back("{\"bufferView\":" + std::to_string(view) +
                                ",\"componentType\":5126,\"count\":" +
                                std::to_string(mesh.colors.size() / 4) + ",\"type\":\"VEC4\"}");
            attributes += ",\"COLOR_0\":" + std::to_string(accessors.size() - 1);
        }
        view = addView(mesh.indices.data(), mesh.indices.size() * 2, ",\"target\":34963");
        accessors.push_back("{\"bufferView\":" + std::to_string(view) +
                            ",\"componentType\":5123,\"count\":" +
                            std::to_string(mesh.indices.size()) + ",\"type\":\"SCALAR\"}");
        std::string primitive = "{\"attributes\":{" + attributes +
                                "},\"indices\":" + std::to_string(accessors.size() - 1);
        if (mesh.material >= 0) primitive += ",\"material\":" + std::to_string(mesh.material);
        // One entry for each mesh, in order, which keeps Node::mesh valid as an index into this
        // list.
        meshes.push_back("{\"primitives\":[" + primitive + "}]}");
    }
    for (const std::string& image : model.images) {
        int view = addView(image.data(), image.size(), "");
        images.push_back("{\"bufferView\":" + std::to_string(view) +
                         ",\"mimeType\":\"image/png\"}");
    }
    while (parts.bin.size() % 4) parts.bin.push_back('\0');
    std::vector<std::string> nodes;
    for (const Node& node : model.nodes) {
        std::vector<std::string> members;
        if (node.mesh >= 0) members.push_back("\"mesh\":" + std::to_string(node.mesh));
        if (!node.children.empty()) {
            std::vector<std::string> children;
            for (int child : node.children) children.push_back(std::to_string(child));
            members.push_back("\"children\":[" + joined(children) + "]");
        }
        if (!node.transform.empty()) members.push_back(node.transform);
        if (!node.name.empty()) members.push_back("\"name\":\"" + node.name + "\"");
        nodes.push_back("{" + joined(members) + "}");
    }
    std::vector<std::string> roots;
    for (int root : model.roots) roots.push_back(std::to_string(root));
    // The buffer's length is taken here, after the last view and the final padding, so it covers
    // the whole of bin. The marker directly follows that number, so a replacement brings its own
    // leading comma or is empty.
    std::string json =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + joined(roots) +
        "]}],\"nodes\":[" + joined(nodes) + "],\"meshes\":[" + joined(meshes) +
        "],\"accessors\":[" + joined(accessors) + "],\"bufferViews\":[" + joined(views) +
        "],\"buffers\":[{\"byteLength\":" + std::to_string(parts.bin.size()) + "@URI@}]";
    if (!model.materials.empty()) json += ",\"materials\":[" + joined(model.materials) + "]";
    if (!images.empty()) json += ",\"images\":[" + joined(images) + "]";
    if (!model.textures.empty()) json += ",\"textures\":[" + joined(model.textures) + "]";
    if (!model.extra.empty()) json += "," + model.extra;
    parts.json = json + "}";
    return parts;
}

// Turns each three bytes into four digits of six bits. The single byte "M" (77) gives the word
// 0x4D0000, whose top two groups are 19 and 16, so the result is "TQ==". An empty input gives an
// empty text.
inline std::string base64(const std::string& bytes) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast comes before the shift because char may be signed: a byte of 0x80 or more would
        // otherwise spread its sign bits over the word.
        uint32_t word = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) word |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) word |= static_cast<uint8_t>(bytes[i + 2]);
        text += kDigits[(word >> 18) & 63];
        text += kDigits[(word >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(word >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[word & 63] : '=';
    }
    return text;
}

inline std::string withUri(const Parts& parts, const std::string& uriMember) {
    std::string json = parts.json;
    // The marker must be present, as replace throws std::out_of_range when find returns npos. The
    // change is made on a copy, so the same Parts can be written in several forms.
    json.replace(json.find("@URI@"), 5, uriMember);
    return json;
}

// A .gltf whose buffer is a data URI.
inline std::string gltfText(const Parts& parts) {
    return withUri(parts,
                   ",\"uri\":\"data:application/octet-stream;base64," + base64(parts.bin) + "\"");
}
// A .gltf whose buffer is the file `bufferFile` beside it.
inline std::string gltfTextWithFile(const Parts& parts, const std::string& bufferFile) {
    // The name goes in without escaping, and the caller has to write parts.bin under it.
    return withUri(parts, ",\"uri\":\"" + bufferFile + "\"");
}

// A binary .glb: header, JSON chunk, BIN chunk.
inline std::string glbBytes(const Parts& parts) {
    // In a .glb, a first buffer without a uri means the BIN chunk. The JSON is then padded to a
    // multiple of 4 with spaces, which a JSON reader skips; partsOf has already padded the buffer.
    std::string json = withUri(parts, "");
    while (json.size() % 4) json.push_back(' ');
    // Lowest byte first, as the format requires on every machine: 2 becomes 02 00 00 00.
    auto word = [](uint32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // A 12-byte header, then 8 bytes of length and type before each chunk. A JSON of 400 bytes and
    // a buffer of 92 make 12 + 8 + 400 + 8 + 92 = 520.
    size_t total = 12 + 8 + json.size() + 8 + parts.bin.size();
    // The explicit length 4 keeps the zero byte that ends the chunk type; a plain literal would
    // stop before it.
    return "glTF" + word(2) + word(static_cast<uint32_t>(total)) +
           word(static_cast<uint32_t>(json.size())) + "JSON" + json +
           word(static_cast<uint32_t>(parts.bin.size())) + std::string("BIN\0", 4) + parts.bin;
}

// A 2 x 2 square in the z = 0 plane, two triangles wound counter-clockwise seen from +z.
inline Mesh square(int material = -1) {
    Mesh mesh;
    mesh.positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    // u and v grow with x and y, so the corner (-1,-1) has (0,0) and the corner (1,1) has (1,1).
    // The first row of an image therefore lies along the lower edge.
    mesh.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.material = material;
    return mesh;
}

}  // namespace gltf
