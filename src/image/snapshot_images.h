// The start-up images this process runs from: the group appended to its own executable when
// there is a sound one, otherwise the built-in image linked into it. The startup image gives
// the engine its self-hosted code and the compiled built-in scripts; the context image holds
// application code that runs in every new global before anything else.
#ifndef KESH_SNAPSHOT_IMAGES_H_
#define KESH_SNAPSHOT_IMAGES_H_

#include <jsapi.h>
#include <js/Initialization.h>
#include <js/experimental/JSStencil.h>

#include <cstdint>
#include <string>

#include "core/engine.h"
#include "image/snapshot_image.h"

namespace kesh {

// The identity of this build of the runtime and of the engine library it runs on: compiled
// code and images are only used by the build that made them.
const std::string& EngineBuildId();
uint32_t EngineBuildHash();

// Reads the images appended to the running executable (through /proc/self/exe, or `argv0`
// where that cannot be opened); without a sound group, the built-in image is used. Called
// once, before the first engine starts; without it the built-in image is used. False, with
// the executable's path in `damaged_file`, when bytes appended to it are no sound group.
bool LoadStartupImages(const char* argv0, std::string* damaged_file);

bool UsingAppendedImages();

// What an engine of this process starts from: the startup image's self-hosted code and the
// context image.
EngineImages ImagesForEngine();

// The built-in script `name` ("kesh" for the bootstrap, a module id otherwise) from the
// startup image, instantiated in the current realm. Null, with nothing pending, when the
// image does not have it.
JSScript* InstantiateBuiltinScript(JSContext* cx, const char* name);

// Built-in module sources are compiled inside this wrapper; the bootstrap's
// NativeModule.wrapper is the same text.
extern const char kModuleWrapperHead[];
extern const char kModuleWrapperTail[];

}  // namespace kesh

#endif  // KESH_SNAPSHOT_IMAGES_H_
