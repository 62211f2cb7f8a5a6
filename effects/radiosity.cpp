/*
 * Swaps lightmaps into and out of object materials around a radiosity bake and keeps the record
 * that makes this reversible. A calc goes through prepareLightmaps, then renderBakeSamples when
 * there is a GL context, then uploadLightmaps, and these stages hand work on through
 * `baker.record`. Later steps find a material again through bakedMaterialOf, which rejects an
 * entry whose material no longer matches, so the entry and the material's base slot have to change
 * together. resetLightmaps and finalizeRadiosity both empty the record, the first discarding the
 * lightmaps and the second leaving them in the lightmap slots. Both, like bakeRadiosity, take the
 * baker's non-recursive lock, so none may call another.
 */
#include "effects/radiosity.h"

#include <GL/gl.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>

#include "effects/radiosity_bake.h"
#include "effects/radiosity_files.h"
#include "effects/radiosity_packing.h"
#include "engine/engine.h"
#include "motion/camera.h"
#include "motion/view.h"
#include "objects/scene_object.h"
#include "platform/window.h"
#include "textures/framebuffer.h"
#include "textures/texture_table.h"

namespace {

constexpr int kGlClampToEdge = 0x812F;

int createTableTexture(Engine& engine, const uint8_t* rgb, int width, int height) {
    return createTexture(engine, rgb, width, height);
}

// Entry 0 is "no texture" (and the font's): never released from here.
void releaseTableTexture(Engine& engine, int index) {
    if (index > 0) freeTexture(engine, index);
}

void warn(const std::string& text) {
    std::fprintf(stderr, "radiosity: %s\n", text.c_str());
}

// The switches a baker saves at creation and restores when finalised, in the order of
// `savedEngineState`.
uint8_t* savedSwitch(Engine& engine, int i) {
    // The order must match `savedEngineState`, because the constructor saves and finalizeRadiosity
    // restores by the same index. `i` must be 0 to 4; there is no range check.
    uint8_t* switches[5] = {&engine.embossBump, &engine.lightmaps, &engine.multisample,
                            &engine.environmentMaps, &engine.normalMaps};
    return switches[i];
}

// Shows the wait cursor for the lifetime of a local variable, so an early return from the
// enclosing scope still brings the arrow back. The window test is made once, in the constructor,
// which keeps the two cursor changes paired.
class BusyCursor {
  public:
    explicit BusyCursor(const Engine& engine) : shown_(engine.window != nullptr) {
        if (shown_) platform::setCursor(platform::Cursor::Wait);
    }
    ~BusyCursor() {
        if (shown_) platform::setCursor(platform::Cursor::Arrow);
    }

  private:
    bool shown_;
};

// The material an entry of the record still names, or null when its object was deleted or
// replaced, or the material was reshaped or given another base texture since the calc.
MeshMaterial* bakedMaterialOf(Engine& engine, const BakedMaterial& entry) {
    SceneObject* object = bakedObjectOf(engine, entry);
    if (!object) return nullptr;
    if (entry.group >= object->groupCount) return nullptr;
    MeshGroup& group = object->groups[entry.group];
    if (entry.material >= group.materialCount) return nullptr;
    MeshMaterial& material = group.materials[entry.material];
    // The base slot must still hold the baked lightmap, and the corner array must still have 12
    // values per face: 10 faces need exactly 120. A material that was given another texture or had
    // its corners cleared therefore fails here, and callers leave it alone.
    if (material.faceCount != entry.faceCount || material.baseTexture != entry.lightmap ||
        material.lightmapCoords.size() != static_cast<size_t>(entry.faceCount) * 12)
        return nullptr;
    return &material;
}

// Separates the two reasons for a null from bakedMaterialOf. When the object itself is gone the
// record may be the last holder of the lightmap; when only the material changed, the object still
// exists and may still refer to it.
bool objectGone(Engine& engine, const BakedMaterial& entry) {
    return bakedObjectOf(engine, entry) == nullptr;
}

// The original base texture back into the base slot, the lightmap into the lightmap slot.
void unswapTextures(MeshMaterial& material, const BakedMaterial& entry) {
    // The original must be read out of the lightmap slot before that slot is overwritten. With
    // base 12 and lightmap slot 7 while baked, the result is base 7 and lightmap slot 12. Call it
    // only on a material that bakedMaterialOf has just confirmed, since a second call would put
    // the wrong texture in the base slot.
    material.baseTexture = material.lightMap;
    material.lightMap = entry.lightmap;
    material.showsBakedLightmap = 0;
}

bool sameFileName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Step 2 of the bake for one material: its entry in the record (reused when a previous calc
// baked it), its lightmap in the base slot and its corners packed. False when no lightmap
// texture could be made (the material is left as it was).
bool prepareMaterial(RadiosityBaker& baker, SceneObject& object, int slot, int g, int m) {
    Engine& engine = baker.engine;
    MeshMaterial& material = object.groups[g].materials[m];
    BakedMaterial* entry = nullptr;
    for (BakedMaterial& candidate : baker.record) {
        // Slot and serial together identify the object, and bakedMaterialOf then confirms that the
        // material still wears this entry's lightmap. An entry that fails the last test is not
        // reused; the material gets a new one below.
        if (candidate.objectSerial == object.serial && candidate.slot == slot &&
            candidate.group == g && candidate.material == m &&
            bakedMaterialOf(engine, candidate) == &material) {
            entry = &candidate;
            break;
        }
    }
    if (!entry) {
        BakedMaterial fresh;
        fresh.slot = slot;
        fresh.objectSerial = object.serial;
        fresh.group = g;
        fresh.material = m;
        fresh.name = lightmapName(object.name, g, m);
        // Names are compared without regard to case, and the numbers have no separator: group 1,
        // material 11 and group 11, material 1 both end in "_111_lite". The later entry is still
        // baked and shown, but has its file switched off so that it cannot overwrite the first
        // one's.
        for (const BakedMaterial& other : baker.record) {
            if (other.writesFile && sameFileName(other.name, fresh.name)) {
                fresh.writesFile = false;
                warn(fresh.name + " names two lightmaps (another object of the model, or " +
                     "group and material numbers that run together); only the first is saved");
                break;
            }
        }
        if (material.lightMap != 0 && !material.lightmapCoords.empty()) {
            // Baked before (loaded from a cache, or by an earlier baker): the old lightmap
            // lights this bake, and is freed when replaced if a bake made it for this material.
            std::swap(material.baseTexture, material.lightMap);
            fresh.lightmap = material.baseTexture;
            // Ownership moves from the material to the record. If the material's `bakedLightmap`
            // is 12 and its lightmap is 12, the entry owns it and may release it; if
            // `bakedLightmap` is 0, the lightmap came from elsewhere and is only borrowed.
            // Clearing the field leaves a single owner.
            fresh.ownsLightmap = material.bakedLightmap == fresh.lightmap;
            material.bakedLightmap = 0;
        } else {
            std::vector<uint8_t> black(static_cast<size_t>(baker.lightmapSize) *
                                           static_cast<size_t>(baker.lightmapSize) * 3,
                                       0);
            // The texture is created before the material or the record is touched, so a failure
            // can return with both unchanged. Black means that a first calc gets no light from
            // surfaces that have not been baked yet.
            int texture =
                baker.textures.create(engine, black.data(), baker.lightmapSize, baker.lightmapSize);
            if (texture <= 0) {
                warn(fresh.name + ": no free texture for the lightmap; not baked");
                return false;
            }
            material.lightMap = material.baseTexture;
            material.baseTexture = static_cast<int16_t>(texture);
            fresh.lightmap = static_cast<int16_t>(texture);
            fresh.ownsLightmap = true;
        }
        baker.record.push_back(std::move(fresh));
        // Taken after the push_back, which can reallocate the vector and invalidate earlier
        // pointers into it.
        entry = &baker.record.back();
    }
    // Runs for new and reused entries alike, so a changed lightmap size takes effect at the next
    // calc. At the default edge of 256 the buffer is 256 * 256 * 3 = 196608 bytes, cleared so that
    // nothing from the previous calc remains in it.
    entry->faceCount = material.faceCount;
    entry->size = baker.lightmapSize;
    entry->pixels.assign(static_cast<size_t>(entry->size) * static_cast<size_t>(entry->size) * 3,
                         0);
    entry->complete = false;
    entry->inThisCalc = true;
    material.showsBakedLightmap = 1;
    // A failed fit only warns. The material still counts as prepared and is baked, with faces
    // sharing texels.
    if (!packLightmapCorners(material.faceCount, entry->size, material.lightmapCoords))
        warn(entry->name + ": " + std::to_string(material.faceCount) +
             " faces do not fit a lightmap of " + std::to_string(entry->size) +
             "; faces share texels (raise lmsize)");
    return true;
}

void prepareLightmaps(RadiosityBaker& baker) {
    Engine& engine = baker.engine;
    // Entries left over from earlier calcs stay in the record so that they can still be restored,
    // but are not uploaded again unless prepareMaterial marks them anew.
    for (BakedMaterial& entry : baker.record) entry.inThisCalc = false;
    int number = 0;
    const int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object || !bakesObject(*object)) continue;
        for (int g = 0; g < object->groupCount; ++g) {
            for (int m = 0; m < object->groups[g].materialCount; ++m) {
                // A material without faces (a point cloud) has nothing to light.
                if (number == kLightmapLimit || object->groups[g].materials[m].faceCount <= 0)
                    continue;
                // Only prepared materials count towards the limit of 254, so one that found no
                // free texture does not use up a place. Past the limit the remaining materials
                // keep their own textures and stay out of this calc.
                if (prepareMaterial(baker, *object, slot, g, m)) ++number;
            }
        }
    }
}

void uploadLightmaps(RadiosityBaker& baker) {
    Engine& engine = baker.engine;
    for (BakedMaterial& entry : baker.record) {
        if (!entry.inThisCalc) continue;
        MeshMaterial* material = bakedMaterialOf(engine, entry);
        if (!material) continue;
        // The old lightmap goes first, so that its entry is free for the new one.
        const bool released = entry.ownsLightmap;
        if (released) baker.textures.release(engine, entry.lightmap);
        int texture = baker.textures.create(engine, entry.pixels.data(), entry.size, entry.size);
        if (texture <= 0) {
            warn(entry.name + ": no free texture for the baked lightmap");
            // A borrowed lightmap was not released, so the material can go on wearing it. An owned
            // one is already gone, so the index becomes 0, "no texture", rather than naming a
            // freed table entry.
            if (!released) continue;  // the shared one it had stays
            texture = 0;
        }
        // The entry and the base slot must receive the same index, even when it is 0. Otherwise
        // bakedMaterialOf would reject the entry, and the original base texture would not be put
        // back later.
        entry.lightmap = static_cast<int16_t>(texture);
        entry.ownsLightmap = texture > 0;
        material->baseTexture = entry.lightmap;
    }
}

}  // namespace

BakeTextureLayer textureTableBakeLayer() {
    BakeTextureLayer layer;
    layer.create = &createTableTexture;
    layer.release = &releaseTableTexture;
    return layer;
}

RadiosityBaker* radiosityOf(Engine& engine) {
    return engine.radiosity;
}

// The serial check stops an entry from matching a new object that was placed in the same slot.
SceneObject* bakedObjectOf(Engine& engine, const BakedMaterial& entry) {
    SceneObject* object = objectAt(engine, entry.slot);
    return object && object->serial == entry.objectSerial ? object : nullptr;
}

bool bakesObject(const SceneObject& object) {
    return object.active && !object.unlit && object.groupCount > 0;
}

// Takes the smallest of 4096 and the limits GL reports, ignoring a reported 0 or less. A texture
// limit of 8192 with a framebuffer limit of 2048 gives 2048. The context must already be current,
// since it is not made current here.
int largestBakeEdge(const Engine& engine) {
    int largest = kMaximumBakeEdge;
    if (engine.glContext) {
        GLint textureEdge = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureEdge);
        if (textureEdge > 0) largest = std::min(largest, static_cast<int>(textureEdge));
        int framebufferEdge = largestFramebufferEdge();
        if (framebufferEdge > 0) largest = std::min(largest, framebufferEdge);
    }
    return largest;
}

// Captures the engine's state as it is at this moment, so construct the baker before anything
// changes the switches or the camera for baking.
RadiosityBaker::RadiosityBaker(Engine& owner) : engine(owner) {
    for (int i = 0; i < 5; ++i) savedEngineState[i] = *savedSwitch(engine, i);
    std::copy(engine.cameraPosition, engine.cameraPosition + 3, savedCameraPosition);
    std::copy(engine.cameraRotation, engine.cameraRotation + 3, savedCameraRotation);
}

int createRadiosity(Engine& engine) {
    // The old baker must be finalised first, because that restores the switches and the camera.
    // The new baker then saves the restored values and not those left by the old one.
    releaseRadiosity(engine);
    auto* baker = new RadiosityBaker(engine);
    const int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        if (SceneObject* object = objectAt(engine, slot)) {
            object->bakeAngle = baker->bakeAngle;
            object->subdivision = baker->subdivision;
        }
    }
    if (engine.glContext) {
        makeContextCurrent(engine);
        glDisable(GL_LIGHTING);
        if (engine.multisample) glDisable(GL_MULTISAMPLE);
        // A "lambert" the script loaded itself stays the script's.
        int loaded = findTexture(engine, "lambert");
        if (loaded > 0) {
            baker->lambertTexture = static_cast<int16_t>(loaded);
        } else {
            baker->lambertTexture = static_cast<int16_t>(
                loadTexture(engine, "lambert", kGlClampToEdge, Presence::Optional));
            // finalizeRadiosity releases the texture only when this flag is set, so a texture
            // found in the table above outlives the baker.
            baker->ownsLambert = baker->lambertTexture > 0;
        }
        if (baker->lambertTexture > 0) baker->quadList = compileWeightingQuad();
    }
    engine.radiosity = baker;
    // This deleter destroys the baker without finalising it. Restoring textures and saving files
    // happens on the releaseRadiosity path.
    engine.deleteRadiosity = [](RadiosityBaker* owned) { delete owned; };
    return 1;
}

void releaseRadiosity(Engine& engine) {
    RadiosityBaker* baker = engine.radiosity;
    if (!baker) return;
    // Finalising needs the baker intact and takes its lock, so it must return before the delete
    // below destroys both.
    finalizeRadiosity(*baker);
    engine.radiosity = nullptr;
    delete baker;
}

void applyBakeDefaults(const Engine& engine, SceneObject& object) {
    if (!engine.radiosity) return;
    object.bakeAngle = engine.radiosity->bakeAngle;
    object.subdivision = engine.radiosity->subdivision;
}

void setLightmapSize(RadiosityBaker& baker, int size) {
    // A rejected size leaves the previous one in force. With a limit of 2048, sizes 8 and 2048 are
    // accepted, while 7 and 2049 only produce the warning.
    if (size >= kMinimumBakeEdge && size <= largestBakeEdge(baker.engine))
        baker.lightmapSize = size;
    else
        warn("lmsize " + std::to_string(size) + " ignored: give 8 to " +
             std::to_string(largestBakeEdge(baker.engine)));
}

void setSampleViewSize(RadiosityBaker& baker, int size) {
    if (size >= kMinimumBakeEdge && size <= largestBakeEdge(baker.engine))
        baker.sampleViewSize = size;
    else
        warn("scrsize " + std::to_string(size) + " ignored: give 8 to " +
             std::to_string(largestBakeEdge(baker.engine)));
}

// Stores the value as the default too, so that objects created later receive it through
// applyBakeDefaults.
void setBakeAngleAll(RadiosityBaker& baker, int angle) {
    baker.bakeAngle = angle;
    const int count = objectCount(baker.engine);
    for (int slot = 0; slot < count; ++slot)
        if (SceneObject* object = objectAt(baker.engine, slot)) object->bakeAngle = angle;
}

void setSubdivisionAll(RadiosityBaker& baker, int depth) {
    baker.subdivision = depth;
    const int count = objectCount(baker.engine);
    for (int slot = 0; slot < count; ++slot)
        if (SceneObject* object = objectAt(baker.engine, slot)) object->subdivision = depth;
}

void bakeRadiosity(RadiosityBaker& baker) {
    std::lock_guard<std::mutex> hold(baker.lock);
    Engine& engine = baker.engine;
    BusyCursor cursor(engine);

    // Sample views see every face: no culling against the screen's frustum. Restored after.
    std::vector<std::pair<SceneObject*, uint8_t>> viewTests;
    const int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        if (SceneObject* object = objectAt(engine, slot)) {
            // Raw object pointers are held until the restore loop near the end, so no object may
            // be deleted while the bake runs.
            viewTests.emplace_back(object, object->viewTest);
            object->viewTest = 0;
            object->dirty = 1;
        }
    }
    const uint8_t fog = engine.fogOn;
    prepareLightmaps(baker);

    if (engine.glContext) {
        renderBakeSamples(baker);
    } else {
        // With no context nothing is painted, so the cleared pixels are the final result and the
        // entries count as complete.
        for (BakedMaterial& entry : baker.record)
            if (entry.inThisCalc) entry.complete = true;
    }
    uploadLightmaps(baker);

    for (auto& [object, viewTest] : viewTests) {
        object->viewTest = viewTest;
        object->dirty = 1;
    }
    engine.fogOn = fog;
}

void resetLightmaps(RadiosityBaker& baker) {
    std::lock_guard<std::mutex> hold(baker.lock);
    Engine& engine = baker.engine;
    for (BakedMaterial& entry : baker.record) {
        // Unswapping has to come before the sweep below. While a material is baked its lightmap
        // slot holds the original base texture, which the sweep would otherwise free as if it were
        // a lightmap.
        if (MeshMaterial* material = bakedMaterialOf(engine, entry)) {
            unswapTextures(*material, entry);
        } else if (objectGone(engine, entry) && entry.ownsLightmap) {
            baker.textures.release(engine, entry.lightmap);
        }
    }
    baker.record.clear();

    // Several materials can share one lightmap, so each index is marked when released and is not
    // released twice. If two materials both name 12, the first releases it and the second is
    // skipped; the second pass then sets both slots to 0. The range test comes before the array is
    // indexed, which keeps 0 and negative values out. Lightmaps that the baker did not make are
    // freed as well.
    bool freed[kTextureCount] = {};
    const int count = objectCount(engine);
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object) continue;
        for (MeshGroup& group : object->groups) {
            for (MeshMaterial& material : group.materials) {
                int lightmap = material.lightMap;
                if (lightmap >= 1 && lightmap <= kLightmapLimit && !freed[lightmap]) {
                    baker.textures.release(engine, lightmap);
                    freed[lightmap] = true;
                }
            }
        }
    }
    for (int slot = 0; slot < count; ++slot) {
        SceneObject* object = objectAt(engine, slot);
        if (!object) continue;
        for (MeshGroup& group : object->groups) {
            for (MeshMaterial& material : group.materials) {
                if (material.lightMap >= 1 && material.lightMap <= kLightmapLimit &&
                    freed[material.lightMap])
                    material.lightMap = 0;
                material.bakedLightmap = 0;
                material.lightmapCoords.clear();
            }
        }
    }
}

void finalizeRadiosity(RadiosityBaker& baker) {
    // Makes a repeated call harmless: a second pass would otherwise write the saved switches and
    // camera over whatever was set since.
    if (baker.finalized) return;
    std::lock_guard<std::mutex> hold(baker.lock);
    Engine& engine = baker.engine;
    BusyCursor cursor(engine);
    if (baker.ownsLambert) baker.textures.release(engine, baker.lambertTexture);
    baker.lambertTexture = 0;
    baker.ownsLambert = false;
    if (baker.quadList && engine.glContext) {
        makeContextCurrent(engine);
        glDeleteLists(baker.quadList, 1);
    }
    baker.quadList = 0;

    // These pointers refer to elements of `baker.record`, so the record must neither grow nor be
    // cleared until saveBakeFiles has returned.
    std::vector<const BakedMaterial*> restored;
    for (BakedMaterial& entry : baker.record) {
        MeshMaterial* material = bakedMaterialOf(engine, entry);
        if (!material) {
            if (objectGone(engine, entry) && entry.ownsLightmap)
                baker.textures.release(engine, entry.lightmap);
            else
                warn(entry.name + " changed after the bake; left as it is and not saved");
            continue;
        }
        unswapTextures(*material, entry);
        // Hands ownership from the record, which is about to be cleared, to the material. A later
        // bake compares this field with the lightmap slot to decide whether it may free the
        // texture.
        if (entry.ownsLightmap) material->bakedLightmap = entry.lightmap;
        insetLightmapCorners(material->lightmapCoords);
        restored.push_back(&entry);
    }
    if (baker.saveMode) saveBakeFiles(engine, restored);
    baker.record.clear();

    // The switches go back before the GL state below, because the multisampling test there must
    // see the restored value and not the one used during baking.
    for (int i = 0; i < 5; ++i) *savedSwitch(engine, i) = baker.savedEngineState[i];
    storeCameraTranslation(engine, baker.savedCameraPosition);
    storeCameraRotation(engine, baker.savedCameraRotation);
    if (engine.glContext) {
        makeContextCurrent(engine);
        if (engine.multisample) glEnable(GL_MULTISAMPLE);
        setProjection(engine, engine.fieldOfView, engine.nearPlane, engine.farPlane);
        glViewport(0, 0, engine.viewWidth, engine.viewHeight);
    }
    baker.finalized = true;
}
