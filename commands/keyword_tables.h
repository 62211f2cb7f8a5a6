// The command vocabulary: one keyword list per command kind, in matching order.
//
// A request's name selects its command by the first keyword of the list that occurs anywhere
// inside the name (case-sensitive plain substring). The order is therefore part of the
// language: "fogcolor" comes before "color", so only other names containing "color" (bgcolor)
// reach "color"; "size" catches lmsize. Keywords joined by a slash in the scene vocabulary
// ("shader" / "vprog" / "fprog") are adjacent entries with the same command.
//
// Each list is kept in step with its command enum: entries are written in enum order and a
// static_assert checks that every command has a keyword and the order never goes back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace commands {

// One row of a vocabulary. The command is held as a plain int so that lists built from different
// enums share one type, and it means something only together with its kind: 2 is Draw for a scene
// but Diffuse for an object.
struct Keyword {
    // Must not be empty: std::strstr finds an empty text in every name, so such a row would catch
    // whatever reached it and hide the rows after it.
    const char* text;
    // The execute functions cast this number back to the enum of their kind, so a row must use an
    // enumerator of its own list's enum.
    int command;
};

// Command is deduced from the enumerator passed in, which lets one helper build the rows of every
// list while the tables still spell their commands by name.
template <typename Command>
constexpr Keyword keyword(const char* text, Command command) {
    // A scoped enum does not convert to int by itself, so the cast is made here once instead of in
    // each row.
    return {text, static_cast<int>(command)};
}

// A view of a keyword array with its length, so code can walk a list without knowing its enum. It
// owns nothing, and the array must outlive it; the tables below have static storage and do.
struct KeywordList {
    const Keyword* entries;
    // Counts rows, not commands. Aliases make the two differ: framer has 16 rows for 13 commands.
    // A size of 0 stands for a kind without keywords, for which commandNameWarning gives no
    // warning.
    int size;
};

// Taking the array by reference lets the compiler deduce N, so the length follows the table when a
// row is added. A bare pointer would not compile here.
template <std::size_t N>
constexpr KeywordList listOf(const Keyword (&entries)[N]) {
    // The array decays to a pointer to its first row; the length would be lost at this point if N
    // were not stored beside it.
    return {entries, static_cast<int>(N)};
}

// True when the entries name the commands 0..commandCount-1 in order, aliases adjacent.
template <std::size_t N>
constexpr bool coversInOrder(const Keyword (&entries)[N], int commandCount) {
    // Anchors the numbering: without this test a list that began at command 1 could still pass the
    // step and end tests, leaving command 0 without a keyword.
    if (entries[0].command != 0) return false;
    // Starts at 1 because each row is compared with the one before it; a list of a single row
    // skips the loop.
    for (std::size_t i = 1; i < N; ++i) {
        int step = entries[i].command - entries[i - 1].command;
        // A step of 0 is an alias and 1 is the next command. The framer rows for "total",
        // "totalkeys" and "addkey" carry 5, 5 and 6, giving steps 0 and 1. A skipped command gives
        // 2 or more and a row out of order gives a negative step, and both fail.
        if (step != 0 && step != 1) return false;
    }
    // Starting at 0 and rising by at most 1, the rows can reach the last command only by naming
    // all of them. The check looks at numbers alone: a keyword that can't be reached because an
    // earlier text is contained in it still passes.
    return entries[N - 1].command == commandCount - 1;
}

// The command enums are kept packed, several to a line, so each sits above its list.
// clang-format off

// ORDER SceneCommand: kind 0, `scene`.
enum class SceneCommand {
    // The values come from position, starting at 0. A command inserted in the middle renumbers
    // those after it and needs its keyword at the same place in the list below.
    Start, Stop, Draw, FogRange, FogColor, Fov, Clip, Camera, Color, Fade, Size, Save, Cleanup,
    LoadFont, SwapTex, Geometry, WantFps, SetSpin, SpinCam, Position, Rotation, TFilter, Transp,
    Keybd, Speed, Focus, Collide, Vertical, KeyRight, KeyLeft, KeyUp, KeyDown, CubeMap, Shader,
    ShaderParam, MusicLoop, Music, Volume, CaptionPx, CaptionWrap, CaptionAlign, CaptionLeading,
    CaptionInk, CaptionOutline, CaptionShadow, CaptionShade, CaptionReset, Veil, Pointer,
    // Not a command. Being last, it equals the number of commands before it, which the
    // static_assert relies on, so new commands go above it.
    Count
};
// Declared inline so that the source files including this header share one array. The order
// settles names that contain two keywords: "musicvolume" runs Music, because "music" comes before
// "volume", and "camerarotation" runs Camera, not Rotation.
inline constexpr Keyword kSceneKeywords[] = {
    keyword("start", SceneCommand::Start),
    keyword("stop", SceneCommand::Stop),
    keyword("draw", SceneCommand::Draw),
    keyword("fogrange", SceneCommand::FogRange),
    keyword("fogcolor", SceneCommand::FogColor),
    keyword("fov", SceneCommand::Fov),
    keyword("clip", SceneCommand::Clip),
    keyword("camera", SceneCommand::Camera),
    keyword("color", SceneCommand::Color),
    keyword("fade", SceneCommand::Fade),
    keyword("size", SceneCommand::Size),
    keyword("save", SceneCommand::Save),
    keyword("cleanup", SceneCommand::Cleanup),
    keyword("loadfont", SceneCommand::LoadFont),
    keyword("swaptex", SceneCommand::SwapTex),
    keyword("geometry", SceneCommand::Geometry),
    keyword("wantfps", SceneCommand::WantFps),
    keyword("setspin", SceneCommand::SetSpin),
    keyword("spincam", SceneCommand::SpinCam),
    keyword("position", SceneCommand::Position),
    keyword("rotation", SceneCommand::Rotation),
    keyword("tfilter", SceneCommand::TFilter),
    keyword("transp", SceneCommand::Transp),
    keyword("keybd", SceneCommand::Keybd),
    keyword("speed", SceneCommand::Speed),
    keyword("focus", SceneCommand::Focus),
    keyword("collide", SceneCommand::Collide),
    keyword("vertical", SceneCommand::Vertical),
    keyword("key_rt", SceneCommand::KeyRight),
    keyword("key_lf", SceneCommand::KeyLeft),
    keyword("key_up", SceneCommand::KeyUp),
    keyword("key_dn", SceneCommand::KeyDown),
    keyword("cubemap", SceneCommand::CubeMap),
    keyword("shader", SceneCommand::Shader),
    keyword("vprog", SceneCommand::Shader),
    keyword("fprog", SceneCommand::Shader),
    keyword("shadparm", SceneCommand::ShaderParam),
    keyword("vpparm", SceneCommand::ShaderParam),
    keyword("fpparm", SceneCommand::ShaderParam),
    // The music keywords came last, so no name written before them changed its command;
    // "musicloop" goes before the "music" it contains.
    keyword("musicloop", SceneCommand::MusicLoop),
    keyword("music", SceneCommand::Music),
    keyword("volume", SceneCommand::Volume),
    // The caption settings: each name contains no earlier keyword ("captionpx", not
    // "captionsize", which "size" would catch).
    keyword("captionpx", SceneCommand::CaptionPx),
    keyword("captionwrap", SceneCommand::CaptionWrap),
    keyword("captionalign", SceneCommand::CaptionAlign),
    keyword("captionleading", SceneCommand::CaptionLeading),
    keyword("captionink", SceneCommand::CaptionInk),
    keyword("captionoutline", SceneCommand::CaptionOutline),
    keyword("captionshadow", SceneCommand::CaptionShadow),
    keyword("captionshade", SceneCommand::CaptionShade),
    keyword("captionreset", SceneCommand::CaptionReset),
    // Presentation keywords, after all the others; neither contains an earlier keyword.
    keyword("veil", SceneCommand::Veil),
    keyword("pointer", SceneCommand::Pointer),
};
// Evaluated while compiling, so a command added without a keyword, or a row put in the wrong
// place, stops the build instead of selecting the wrong command in a script.
static_assert(coversInOrder(kSceneKeywords, static_cast<int>(SceneCommand::Count)));

// ORDER ObjectCommand: kind 1, `object`.
enum class ObjectCommand {
    // The numbers belong to this enum alone. Position and Rotation also exist for scenes, with
    // other values, so a command number must not be carried from one kind to another.
    Active, Update, Diffuse, Ambient, Specular, Blend, Alpha, Lighted, Smooth, Fog, DrawMode,
    LmMode, EnvMode, BumpLevel, Texture, DefTex, MatTex, MatColR, MatColG, MatColB, MatColA, Cull,
    Test, Mask, Transp, Border, TMode, Range, Position, Rotation, Scale, Matrix, Fixed, LmReset,
    Vertex, XValue, YValue, ZValue, XArray, YArray, ZArray, Shader, Overlay, Shininess,
    Count
};
// "texture" comes before "deftex" and "mattex", so those two work only in their short form:
// "deftexture" contains "texture" and runs Texture. In the same way "alphatest" runs Alpha, and
// "vertex_value" runs Vertex although it also contains "x_value".
inline constexpr Keyword kObjectKeywords[] = {
    keyword("active", ObjectCommand::Active),
    keyword("update", ObjectCommand::Update),
    keyword("diffuse", ObjectCommand::Diffuse),
    keyword("ambient", ObjectCommand::Ambient),
    keyword("specular", ObjectCommand::Specular),
    keyword("blend", ObjectCommand::Blend),
    keyword("alpha", ObjectCommand::Alpha),
    keyword("lighted", ObjectCommand::Lighted),
    keyword("smooth", ObjectCommand::Smooth),
    keyword("fog", ObjectCommand::Fog),
    keyword("drawmode", ObjectCommand::DrawMode),
    keyword("lmmode", ObjectCommand::LmMode),
    keyword("envmode", ObjectCommand::EnvMode),
    keyword("bumplevel", ObjectCommand::BumpLevel),
    keyword("texture", ObjectCommand::Texture),
    keyword("deftex", ObjectCommand::DefTex),
    keyword("mattex", ObjectCommand::MatTex),
    keyword("matcolr", ObjectCommand::MatColR),
    keyword("matcolg", ObjectCommand::MatColG),
    keyword("matcolb", ObjectCommand::MatColB),
    keyword("matcola", ObjectCommand::MatColA),
    keyword("cull", ObjectCommand::Cull),
    keyword("test", ObjectCommand::Test),
    keyword("mask", ObjectCommand::Mask),
    keyword("transp", ObjectCommand::Transp),
    keyword("border", ObjectCommand::Border),
    keyword("tmode", ObjectCommand::TMode),
    keyword("range", ObjectCommand::Range),
    keyword("position", ObjectCommand::Position),
    keyword("rotation", ObjectCommand::Rotation),
    keyword("scale", ObjectCommand::Scale),
    keyword("matrix", ObjectCommand::Matrix),
    keyword("fixed", ObjectCommand::Fixed),
    keyword("lmreset", ObjectCommand::LmReset),
    keyword("vertex", ObjectCommand::Vertex),
    keyword("x_value", ObjectCommand::XValue),
    keyword("y_value", ObjectCommand::YValue),
    keyword("z_value", ObjectCommand::ZValue),
    keyword("x_array", ObjectCommand::XArray),
    keyword("y_array", ObjectCommand::YArray),
    keyword("z_array", ObjectCommand::ZArray),
    keyword("shader", ObjectCommand::Shader),
    keyword("vprog", ObjectCommand::Shader),
    keyword("fprog", ObjectCommand::Shader),
    keyword("overlay", ObjectCommand::Overlay),
    // Added after the others; "shininess" contains none of them, so no older name changed.
    keyword("shininess", ObjectCommand::Shininess),
};
// Shader has three adjacent rows, which the check accepts as steps of 0. Moving one of them away
// from the others would make the numbers go back and fail here.
static_assert(coversInOrder(kObjectKeywords, static_cast<int>(ObjectCommand::Count)));

// ORDER TexGfxCommand: kind 2, `texgfx`. Names containing none of these are accepted.
enum class TexGfxCommand {
    // Count shares the last line with real commands; a new one goes between Target and Count.
    Active, Object, Shift, Size, Texture, Change, Position, Angle, Reflect, Target, Count
};
// "size" stands before "texture", so "texturesize" sets the size, and "targetobject" runs Object,
// not Target. "rectangle" contains "angle" and runs Angle: a match need not begin at the start of
// a word.
inline constexpr Keyword kTexGfxKeywords[] = {
    keyword("active", TexGfxCommand::Active),
    keyword("object", TexGfxCommand::Object),
    keyword("shift", TexGfxCommand::Shift),
    keyword("size", TexGfxCommand::Size),
    keyword("texture", TexGfxCommand::Texture),
    keyword("change", TexGfxCommand::Change),
    keyword("position", TexGfxCommand::Position),
    keyword("angle", TexGfxCommand::Angle),
    keyword("reflect", TexGfxCommand::Reflect),
    keyword("target", TexGfxCommand::Target),
};
// Guards the order of the rows, not the handling of names that match none of them; that is chosen
// by the unmatched value of the vocabulary.
static_assert(coversInOrder(kTexGfxKeywords, static_cast<int>(TexGfxCommand::Count)));

// ORDER WaterCommand: kind 3, `water`.
enum class WaterCommand { Active, Object, Speed, Wave, Coord, SortFaces, Count };
// "wave" comes after "speed" and before "coord", so "wavespeed" runs Speed while "wavecoord" runs
// Wave.
inline constexpr Keyword kWaterKeywords[] = {
    keyword("active", WaterCommand::Active),
    keyword("object", WaterCommand::Object),
    keyword("speed", WaterCommand::Speed),
    keyword("wave", WaterCommand::Wave),
    keyword("coord", WaterCommand::Coord),
    keyword("sortfaces", WaterCommand::SortFaces),
};
// With six commands and no aliases, the rows must carry exactly 0 to 5.
static_assert(coversInOrder(kWaterKeywords, static_cast<int>(WaterCommand::Count)));

// ORDER ParticleCommand: kind 4, `particle`.
enum class ParticleCommand {
    // Rgb1 and Rgb2 are separate commands with separate keywords, so a name with plain "rgb"
    // selects neither.
    Active, Total, Rgb1, Rgb2, Size, Test, Blend, Texture, Life, Dead, Direct, Accel, Radius, Speed,
    Volume, Casual, Single, Space, Add, Offset, Position, Rotation, Count
};
// Some keywords are stems that longer names also contain: "direct" accepts "direction" and "accel"
// accepts "acceleration". Verbs and qualities meet in list order: "rotationspeed" runs Speed, and
// "addposition" runs Add because "add" is tried before "position".
inline constexpr Keyword kParticleKeywords[] = {
    keyword("active", ParticleCommand::Active),
    keyword("total", ParticleCommand::Total),
    keyword("rgb1", ParticleCommand::Rgb1),
    keyword("rgb2", ParticleCommand::Rgb2),
    keyword("size", ParticleCommand::Size),
    keyword("test", ParticleCommand::Test),
    keyword("blend", ParticleCommand::Blend),
    keyword("texture", ParticleCommand::Texture),
    keyword("life", ParticleCommand::Life),
    keyword("dead", ParticleCommand::Dead),
    keyword("direct", ParticleCommand::Direct),
    keyword("accel", ParticleCommand::Accel),
    keyword("radius", ParticleCommand::Radius),
    keyword("speed", ParticleCommand::Speed),
    keyword("volume", ParticleCommand::Volume),
    keyword("casual", ParticleCommand::Casual),
    keyword("single", ParticleCommand::Single),
    keyword("space", ParticleCommand::Space),
    keyword("add", ParticleCommand::Add),
    keyword("offset", ParticleCommand::Offset),
    keyword("position", ParticleCommand::Position),
    keyword("rotation", ParticleCommand::Rotation),
};
// This would not notice "speed" and "rotation" exchanging their texts while the commands stayed in
// place, so compare both columns when editing a row.
static_assert(coversInOrder(kParticleKeywords, static_cast<int>(ParticleCommand::Count)));

// ORDER FlareCommand: kind 5, `flare`.
enum class FlareCommand {
    // Set has to stay behind Offset, for the reason given by the keywords below.
    Active, Test, Speed, Color, Size, Texture, Change, Position, Add, Offset, Lens, Set, Count
};
// "offset" contains "set", so it must come first: with "set" ahead of it, the name "offset" would
// run Set and the Offset command could not be reached by its own keyword. Names such as "reset" do
// run Set.
inline constexpr Keyword kFlareKeywords[] = {
    keyword("active", FlareCommand::Active),
    keyword("test", FlareCommand::Test),
    keyword("speed", FlareCommand::Speed),
    keyword("color", FlareCommand::Color),
    keyword("size", FlareCommand::Size),
    keyword("texture", FlareCommand::Texture),
    keyword("change", FlareCommand::Change),
    keyword("position", FlareCommand::Position),
    keyword("add", FlareCommand::Add),
    keyword("offset", FlareCommand::Offset),
    keyword("lens", FlareCommand::Lens),
    keyword("set", FlareCommand::Set),
};
// Swapping the "offset" and "set" rows alone fails here, but swapping them in the enum as well
// would pass and still break "offset".
static_assert(coversInOrder(kFlareKeywords, static_cast<int>(FlareCommand::Count)));

// ORDER LightCommand: kind 6, `light`.
enum class LightCommand {
    // The object kind has Diffuse, Ambient and Specular too, at 2, 3 and 4; here they are 1, 2 and
    // 3.
    Active, Diffuse, Ambient, Specular, Position, Object, Exponent, Cutoff, Attenuation, Direction,
    Count
};
// None of these texts contains another, so the order matters just for names that join two of them:
// "objectposition" runs Position, which is listed before Object.
inline constexpr Keyword kLightKeywords[] = {
    keyword("active", LightCommand::Active),
    keyword("diffuse", LightCommand::Diffuse),
    keyword("ambient", LightCommand::Ambient),
    keyword("specular", LightCommand::Specular),
    keyword("position", LightCommand::Position),
    keyword("object", LightCommand::Object),
    keyword("exponent", LightCommand::Exponent),
    keyword("cutoff", LightCommand::Cutoff),
    keyword("attenuation", LightCommand::Attenuation),
    keyword("direction", LightCommand::Direction),
};
// Ten rows for ten commands; an alias would have to sit directly beside the row whose command it
// shares.
static_assert(coversInOrder(kLightKeywords, static_cast<int>(LightCommand::Count)));

// ORDER SkyboxCommand: kind 7, `skybox`. Any other name is a texture base name.
enum class SkyboxCommand { Active, Size, Rotation, Color, Count };
// These words are tried before a name counts as a texture, so a base name that contains one is
// taken as a command: "colorado" contains "color" and runs Color. A new keyword here takes further
// base names away from textures.
inline constexpr Keyword kSkyboxKeywords[] = {
    keyword("active", SkyboxCommand::Active),
    keyword("size", SkyboxCommand::Size),
    keyword("rotation", SkyboxCommand::Rotation),
    keyword("color", SkyboxCommand::Color),
};
// Checks the four commands only; a clash between a keyword and a texture base name can't be seen
// while compiling.
static_assert(coversInOrder(kSkyboxKeywords, static_cast<int>(SkyboxCommand::Count)));

// ORDER FramerCommand: kind 8, `framer`.
enum class FramerCommand {
    // Move and Rotate are each reached by two different words in the list below, so a script may
    // write "position" for Move or "rotation" for Rotate.
    Active, Object, Speed, Loop, Start, Total, AddKey, Frames, Move, Rotate, TrimAngle, TrimPos,
    FreeAngle, Count
};
// "totalkeys" contains "total", so the row before it already matches such names; both give Total,
// and the result is the same. "trimpos" works as written, but "trimposition" contains "position",
// which comes earlier, and runs Move.
inline constexpr Keyword kFramerKeywords[] = {
    keyword("active", FramerCommand::Active),
    keyword("object", FramerCommand::Object),
    keyword("speed", FramerCommand::Speed),
    keyword("loop", FramerCommand::Loop),
    keyword("start", FramerCommand::Start),
    keyword("total", FramerCommand::Total),
    keyword("totalkeys", FramerCommand::Total),
    keyword("addkey", FramerCommand::AddKey),
    keyword("frames", FramerCommand::Frames),
    keyword("move", FramerCommand::Move),
    keyword("position", FramerCommand::Move),
    keyword("rotate", FramerCommand::Rotate),
    keyword("rotation", FramerCommand::Rotate),
    keyword("trimangle", FramerCommand::TrimAngle),
    keyword("trimpos", FramerCommand::TrimPos),
    keyword("freeangle", FramerCommand::FreeAngle),
};
// Three commands have a second row, and each pair is adjacent, as the check demands.
static_assert(coversInOrder(kFramerKeywords, static_cast<int>(FramerCommand::Count)));

// ORDER DeformCommand: kind 9, `deform`.
enum class DeformCommand { Active, Object, Speed, Spin, Position, Blend, Scale, Count };
// "speed" is tried before the moving parts, so "spinspeed" changes the interval through Speed and
// leaves the spin amounts alone.
inline constexpr Keyword kDeformKeywords[] = {
    keyword("active", DeformCommand::Active),
    keyword("object", DeformCommand::Object),
    keyword("speed", DeformCommand::Speed),
    keyword("spin", DeformCommand::Spin),
    keyword("position", DeformCommand::Position),
    keyword("blend", DeformCommand::Blend),
    keyword("scale", DeformCommand::Scale),
};
// A new deform command needs an enumerator, a row here and a case in executeDeformCommand; this
// line checks the first two against each other.
static_assert(coversInOrder(kDeformKeywords, static_cast<int>(DeformCommand::Count)));

// ORDER RadioCommand: kind 10, `radio`.
enum class RadioCommand {
    // LmAngle and LmoAngle, like PolyDiv and PolyoDiv, differ by one letter but are separate
    // commands with separate numbers.
    Calc, LitPower, LmSize, ScrSize, LmAngle, LmoAngle, PolyDiv, PolyoDiv, DarkLevel, SaveMode,
    TexReset, Count
};
// The inserted "o" keeps the pairs apart: "lmoangle" does not contain "lmangle", nor "polyodiv"
// "polydiv", so their order is free of conflict. "lowshadow" is a second word for DarkLevel, not a
// command of its own.
inline constexpr Keyword kRadioKeywords[] = {
    keyword("calc", RadioCommand::Calc),
    keyword("litpower", RadioCommand::LitPower),
    keyword("lmsize", RadioCommand::LmSize),
    keyword("scrsize", RadioCommand::ScrSize),
    keyword("lmangle", RadioCommand::LmAngle),
    keyword("lmoangle", RadioCommand::LmoAngle),
    keyword("polydiv", RadioCommand::PolyDiv),
    keyword("polyodiv", RadioCommand::PolyoDiv),
    keyword("darklevel", RadioCommand::DarkLevel),
    keyword("lowshadow", RadioCommand::DarkLevel),
    keyword("savemode", RadioCommand::SaveMode),
    keyword("texreset", RadioCommand::TexReset),
};
// The "darklevel" and "lowshadow" rows both carry 8, so the step between them is 0, and "savemode"
// follows with 9.
static_assert(coversInOrder(kRadioKeywords, static_cast<int>(RadioCommand::Count)));

// ORDER BloomCommand: kind 11, `bloom`.
enum class BloomCommand { Active, Color, Fullscreen, Settings, NumElems, Offset, Count };
// The full word "settings" is needed: "set" alone matches nothing here, unlike in the flare list.
// That also keeps "offset" clear of it.
inline constexpr Keyword kBloomKeywords[] = {
    keyword("active", BloomCommand::Active),
    keyword("color", BloomCommand::Color),
    keyword("fullscreen", BloomCommand::Fullscreen),
    keyword("settings", BloomCommand::Settings),
    keyword("numelems", BloomCommand::NumElems),
    keyword("offset", BloomCommand::Offset),
};
// Fullscreen takes number 2, so Settings is 3 here and 2 for glow; the two enums are not
// interchangeable although they share their other names.
static_assert(coversInOrder(kBloomKeywords, static_cast<int>(BloomCommand::Count)));

// ORDER BlurCommand: kind 12, `blur`.
enum class BlurCommand { Active, Color, Duration, Scale, Count };
// A name with two of these words follows the list: "colorscale" runs Color.
inline constexpr Keyword kBlurKeywords[] = {
    keyword("active", BlurCommand::Active),
    keyword("color", BlurCommand::Color),
    keyword("duration", BlurCommand::Duration),
    keyword("scale", BlurCommand::Scale),
};
// Four rows must carry 0 to 3, one for each command.
static_assert(coversInOrder(kBlurKeywords, static_cast<int>(BlurCommand::Count)));

// ORDER ShadowCommand: kind 13, `shadow`.
enum class ShadowCommand { Active, Color, NoLight, Volume, Count };
// Matching is case-sensitive, so "nolight" is found but "noLight" is not.
inline constexpr Keyword kShadowKeywords[] = {
    keyword("active", ShadowCommand::Active),
    keyword("color", ShadowCommand::Color),
    keyword("nolight", ShadowCommand::NoLight),
    keyword("volume", ShadowCommand::Volume),
};
// Volume is 3 here and 37 for scenes, one more reason to read a number together with its kind.
static_assert(coversInOrder(kShadowKeywords, static_cast<int>(ShadowCommand::Count)));

// ORDER CsgCommand: kind 14, `csg`.
enum class CsgCommand { Active, Settings, OpMode, Object1, Object2, Count };
// The digit is part of the keyword: plain "object" matches neither operand, while "object12"
// contains "object1" and selects the first.
inline constexpr Keyword kCsgKeywords[] = {
    keyword("active", CsgCommand::Active),
    keyword("settings", CsgCommand::Settings),
    keyword("opmode", CsgCommand::OpMode),
    keyword("object1", CsgCommand::Object1),
    keyword("object2", CsgCommand::Object2),
};
// Object1 and Object2 count as two commands, so dropping either row fails the check.
static_assert(coversInOrder(kCsgKeywords, static_cast<int>(CsgCommand::Count)));

// ORDER FluidCommand: kind 15, `fluide`.
enum class FluidCommand {
    // The two wave commands are separate from each other, and there is no general Wave as the
    // water kind has.
    Active, DefObj, Speed, Duration, WaveTime, WaveWeight, AddImpulse, AddPerturb, SortFaces,
    Update, Count
};
// A bare "wave" matches nothing in this list; the name must contain "wavetime" or "waveweight".
// "updatespeed" runs Speed, since "update" is the last row.
inline constexpr Keyword kFluidKeywords[] = {
    keyword("active", FluidCommand::Active),
    keyword("defobj", FluidCommand::DefObj),
    keyword("speed", FluidCommand::Speed),
    keyword("duration", FluidCommand::Duration),
    keyword("wavetime", FluidCommand::WaveTime),
    keyword("waveweight", FluidCommand::WaveWeight),
    keyword("addimpulse", FluidCommand::AddImpulse),
    keyword("addperturb", FluidCommand::AddPerturb),
    keyword("sortfaces", FluidCommand::SortFaces),
    keyword("update", FluidCommand::Update),
};
// SortFaces is 8 here and 5 for water: the same keyword leads to a different number in another
// kind.
static_assert(coversInOrder(kFluidKeywords, static_cast<int>(FluidCommand::Count)));

// ORDER GlowCommand: kind 16, `glow`.
enum class GlowCommand { Active, Color, Settings, NumElems, Offset, Count };
// "glowcolor" runs Color, as the kind's own name is no keyword and is ignored when it occurs
// inside a name.
inline constexpr Keyword kGlowKeywords[] = {
    keyword("active", GlowCommand::Active),
    keyword("color", GlowCommand::Color),
    keyword("settings", GlowCommand::Settings),
    keyword("numelems", GlowCommand::NumElems),
    keyword("offset", GlowCommand::Offset),
};
// Five commands, 0 to 4; adding a row without its enumerator, or the reverse, fails here.
static_assert(coversInOrder(kGlowKeywords, static_cast<int>(GlowCommand::Count)));

// Kind 50, `load`, has no keywords: its name is a file base name.

// ORDER DeleteCommand: kind 51, `delete`. Knows "cRadio" but not "cRad".
enum class DeleteCommand {
    // The values from Object (0) to Framer (14) index kDeleteTargets, so a new collection must be
    // inserted at the same position in both. The assertion beside that array compares its length
    // with Radio (15), not the pairing. Radio, All and Sound are handled before the array is read
    // and must stay past its end.
    Object, Shadow, Blur, Glow, Bloom, Csg, Light, Flare, Water, Fluid, TexGfx, Particle, Skybox,
    Deform, Framer, Radio, All, Sound, Count
};
// "all" is matched inside a name like the other keywords, so "ball" would run All and clean up the
// whole scene. A class keyword earlier in the name's search wins: "cWaterfall" contains "all" but
// runs Water.
inline constexpr Keyword kDeleteKeywords[] = {
    keyword("cObject", DeleteCommand::Object),
    keyword("cShadow", DeleteCommand::Shadow),
    keyword("cBlur", DeleteCommand::Blur),
    keyword("cGlow", DeleteCommand::Glow),
    keyword("cBloom", DeleteCommand::Bloom),
    keyword("cCSG", DeleteCommand::Csg),
    keyword("cLight", DeleteCommand::Light),
    keyword("cFlare", DeleteCommand::Flare),
    keyword("cWater", DeleteCommand::Water),
    keyword("cFluide", DeleteCommand::Fluid),
    keyword("cTexgfx", DeleteCommand::TexGfx),
    keyword("cParticle", DeleteCommand::Particle),
    keyword("cSkybox", DeleteCommand::Skybox),
    keyword("cDeform", DeleteCommand::Deform),
    keyword("cFramer", DeleteCommand::Framer),
    keyword("cRadio", DeleteCommand::Radio),
    keyword("all", DeleteCommand::All),
    keyword("cSound", DeleteCommand::Sound),
};
// Checks this list against its own enum; the agreement with the collection array is a separate
// matter and needs care when reordering.
static_assert(coversInOrder(kDeleteKeywords, static_cast<int>(DeleteCommand::Count)));

// ORDER NewCommand: kind 52, `new`. Knows "cRad" (which also matches "cRadio"), no "cObject".
enum class NewCommand {
    // The numbering differs from DeleteCommand: Light is 3 here and 6 there, so a number from one
    // must not be used with the other.
    Framer, Deform, Particle, Light, Flare, Water, Bloom, Glow, Blur, Shadow, Csg, Fluid, TexGfx,
    Skybox, Radio, Count
};
// Case counts, so "clight" does not match "cLight". A name such as "cObject" or "cSound" finds no
// row in this list: objects and sounds come from load.
inline constexpr Keyword kNewKeywords[] = {
    keyword("cFramer", NewCommand::Framer),
    keyword("cDeform", NewCommand::Deform),
    keyword("cParticle", NewCommand::Particle),
    keyword("cLight", NewCommand::Light),
    keyword("cFlare", NewCommand::Flare),
    keyword("cWater", NewCommand::Water),
    keyword("cBloom", NewCommand::Bloom),
    keyword("cGlow", NewCommand::Glow),
    keyword("cBlur", NewCommand::Blur),
    keyword("cShadow", NewCommand::Shadow),
    keyword("cCSG", NewCommand::Csg),
    keyword("cFluide", NewCommand::Fluid),
    keyword("cTexgfx", NewCommand::TexGfx),
    keyword("cSkybox", NewCommand::Skybox),
    keyword("cRad", NewCommand::Radio),
};
// Proves that a keyword exists for each command, not that executeNew handles it; a command without
// a case there falls to the default and yields -1.
static_assert(coversInOrder(kNewKeywords, static_cast<int>(NewCommand::Count)));

// ORDER StatusQuery: kind 53, `status`. Spells the texture effects "cTextgfx".
enum class StatusQuery {
    // The first six values equal those of NewCommand, but Fluid follows Water here, so 6 means
    // Fluid in this enum and Bloom in that one.
    Framer, Deform, Particle, Light, Flare, Water, Fluid, Bloom, Glow, Blur, Shadow, Csg, TexGfx,
    Skybox, Object, ObjPX, ObjPY, ObjPZ, ObjRX, ObjRY, ObjRZ, CamPX, CamPY, CamPZ, CamRX, CamRY,
    CamRZ, KeyState, Selection, KeyPress, MouseClick, ClickX, ClickY, MouseX, MouseY, Fps,
    FrameCount, Sound, CaptionW, CaptionH, ViewW, ViewH, Veiling, Count
};
// "mouseclick" comes before "clickx", so "mouseclickx" asks for MouseClick; the coordinate needs
// the plain "clickx". "cObject" and "cObjPX" do not contain one another and can't be confused. The
// "cTexgfx" used by new and delete lacks the extra t of "cTextgfx" and matches nothing here.
inline constexpr Keyword kStatusKeywords[] = {
    keyword("cFramer", StatusQuery::Framer),
    keyword("cDeform", StatusQuery::Deform),
    keyword("cParticle", StatusQuery::Particle),
    keyword("cLight", StatusQuery::Light),
    keyword("cFlare", StatusQuery::Flare),
    keyword("cWater", StatusQuery::Water),
    keyword("cFluide", StatusQuery::Fluid),
    keyword("cBloom", StatusQuery::Bloom),
    keyword("cGlow", StatusQuery::Glow),
    keyword("cBlur", StatusQuery::Blur),
    keyword("cShadow", StatusQuery::Shadow),
    keyword("cCSG", StatusQuery::Csg),
    keyword("cTextgfx", StatusQuery::TexGfx),
    keyword("cSkybox", StatusQuery::Skybox),
    keyword("cObject", StatusQuery::Object),
    keyword("cObjPX", StatusQuery::ObjPX),
    keyword("cObjPY", StatusQuery::ObjPY),
    keyword("cObjPZ", StatusQuery::ObjPZ),
    keyword("cObjRX", StatusQuery::ObjRX),
    keyword("cObjRY", StatusQuery::ObjRY),
    keyword("cObjRZ", StatusQuery::ObjRZ),
    keyword("cCamPX", StatusQuery::CamPX),
    keyword("cCamPY", StatusQuery::CamPY),
    keyword("cCamPZ", StatusQuery::CamPZ),
    keyword("cCamRX", StatusQuery::CamRX),
    keyword("cCamRY", StatusQuery::CamRY),
    keyword("cCamRZ", StatusQuery::CamRZ),
    keyword("keystate", StatusQuery::KeyState),
    keyword("selection", StatusQuery::Selection),
    keyword("keypress", StatusQuery::KeyPress),
    keyword("mouseclick", StatusQuery::MouseClick),
    keyword("clickx", StatusQuery::ClickX),
    keyword("clicky", StatusQuery::ClickY),
    keyword("mousex", StatusQuery::MouseX),
    keyword("mousey", StatusQuery::MouseY),
    keyword("fps", StatusQuery::Fps),
    keyword("framecount", StatusQuery::FrameCount),
    keyword("cSound", StatusQuery::Sound),
    keyword("captionw", StatusQuery::CaptionW),
    keyword("captionh", StatusQuery::CaptionH),
    keyword("vieww", StatusQuery::ViewW),
    keyword("viewh", StatusQuery::ViewH),
    keyword("veiling", StatusQuery::Veiling),
};
// The last row must carry 42, Veiling, for 43 queries; a query appended after it needs its keyword
// at the end of the list.
static_assert(coversInOrder(kStatusKeywords, static_cast<int>(StatusQuery::Count)));

// clang-format on

}  // namespace commands
