// The OBJ material library reader (".mtl"): the colours, transparency, shininess and texture
// names of the materials an OBJ file switches between with "usemtl".
//
// Read: "newmtl" starts a material; "Kd", "Ka", "Ks" give the diffuse, ambient and specular
// colours (three numbers; one number is a grey); "Ns" the specular exponent (0..1000 in the
// format, kept within 1..128 here: an exponent of 0 would add the specular colour flat to
// every lit point); "d" the opacity and "Tr" its complement (the last of them given wins);
// "map_Kd" the base texture; "map_bump", "bump" and "norm" the normal map. Every other line
// (illumination models, other maps, spectral colours, comments) is skipped.
//
// A map line may carry options before its file name ("-bm 0.5 wood.png"): the file name is
// the last word. It keeps its base name only: the folders of the modelling tool's machine are
// dropped (the image is looked for in the data folder, beside the model), and so is the
// extension, which the texture loader supplies. A material without "Kd" is the default grey of
// an OBJ model.
#include <cstdlib>
#include <cstring>

#include "objects/model_files.h"

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words of [p, end), split at blanks.
std::vector<std::string> wordsOf(const char* p, const char* end) {
    std::vector<std::string> words;
    while (p < end) {
        while (p < end && isBlank(*p)) ++p;
        const char* start = p;
        while (p < end && !isBlank(*p)) ++p;
        if (p > start) words.emplace_back(start, p);
    }
    return words;
}

// A number as "%f" reads it; false for a word that is not one, or not finite.
bool numberOf(const std::string& word, float& value) {
    char* stop = nullptr;
    float number = std::strtof(word.c_str(), &stop);
    if (stop == word.c_str() || *stop != 0 || !(number - number == 0)) return false;
    value = number;
    return true;
}

// "Kd 0.8 0.2 0.1" or "Kd 0.5": false (the colour untouched) when the numbers cannot be read.
bool readColour(const std::vector<std::string>& words, float* rgb) {
    float values[3];
    size_t count = words.size() - 1;
    if (count == 0) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!numberOf(words[count >= 3 ? 1 + i : 1], values[i])) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
    return true;
}

// The image a map line names: its last word without folders and extension.
std::string mapName(const std::vector<std::string>& words) {
    if (words.size() < 2) return std::string();
    std::string name = words.back();
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

float clampUnit(float value) {
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

}  // namespace

const ObjMaterial* ObjMaterialLibrary::find(const std::string& name) const {
    // a later definition of a name replaces an earlier one, as in the modelling tools
    for (size_t i = materials.size(); i-- > 0;)
        if (materials[i].name == name) return &materials[i];
    return nullptr;
}

void readMaterialLibrary(const uint8_t* data, size_t size, const std::string& fileName,
                         ObjMaterialLibrary& library) {
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    ObjMaterial* material = nullptr;
    while (p < end) {
        const char* lineEnd =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd) lineEnd = end;
        std::vector<std::string> words = wordsOf(p, lineEnd);
        p = lineEnd + 1;
        if (words.empty() || words[0][0] == '#') continue;
        const std::string& key = words[0];
        if (key == "newmtl") {
            library.materials.emplace_back();
            material = &library.materials.back();
            // a name with blanks inside is kept with single blanks, as "usemtl" reads it
            for (size_t i = 1; i < words.size(); ++i)
                material->name += (i > 1 ? " " : "") + words[i];
            continue;
        }
        if (!material) continue;  // values before any "newmtl" belong to no material
        float value = 0;
        if (key == "Kd") {
            if (readColour(words, material->diffuse)) material->hasDiffuse = true;
        } else if (key == "Ka") {
            if (readColour(words, material->ambient)) material->hasAmbient = true;
        } else if (key == "Ks") {
            readColour(words, material->specular);
        } else if (key == "Ns") {
            if (words.size() > 1 && numberOf(words[1], value)) {
                float exponent = clampShininess(value);
                material->shininess = exponent < 1 ? 1 : exponent;
            }
        } else if (key == "d") {
            // "d -halo 0.5" keeps the plain opacity
            if (numberOf(words.back(), value)) material->alpha = clampUnit(value);
        } else if (key == "Tr") {
            if (numberOf(words.back(), value)) material->alpha = 1 - clampUnit(value);
        } else if (key == "map_Kd") {
            material->texture = acceptTextureName(mapName(words), fileName);
        } else if (key == "map_bump" || key == "map_Bump" || key == "bump" || key == "norm") {
            material->normalMap = acceptTextureName(mapName(words), fileName);
        }
    }
}

void applyObjMaterial(const ObjMaterial* source, SceneObject& object, MeshMaterial& material) {
    setDefaultMaterialColours(material);
    if (!source) return;
    for (int i = 0; i < 3; ++i) {
        if (source->hasDiffuse) material.diffuse[i] = source->diffuse[i];
        if (source->hasAmbient) material.ambient[i] = source->ambient[i];
        material.specular[i] = source->specular[i];
    }
    material.ambient[3] = material.diffuse[3] = material.specular[3] = source->alpha;
    material.shininess = source->shininess;
    material.textureName = source->texture;
    material.normalMapName = source->normalMap;
    if (source->alpha < 1) {
        material.translucent = 1;
        object.hasTranslucent = 1;
    }
}
