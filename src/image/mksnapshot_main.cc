// The snapshot maker: compiles the built-in library and, with --extra_code, an application,
// and writes the start-up images.
//
//   mksnapshot [--extra_code=FILE] [--raw_file=FILE] [--raw_context_file=FILE]
//              [--startup_blob=FILE] [DESCRIPTION]
//
// --raw_file gets the startup image (the compiled built-in scripts and the engine's
// self-hosted code), --raw_context_file the context image (the compiled extra code, which ran
// once here in a fresh global), --startup_blob both in the layout appended to an executable,
// and DESCRIPTION a JSON object with the size and the seven words of each image. With
// FORCE_COMPILE in the environment every function of the extra code is compiled in advance.
#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <uv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/errors.h"
#include "core/natives.h"
#include "image/snapshot_image.h"
#include "image/snapshot_images.h"
#include "image/snapshot_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Options {
  std::string extra_code, raw_file, raw_context_file, startup_blob, description;
};

const char kUsage[] =
    "Usage: mksnapshot [--extra_code=FILE] [--raw_file=FILE] [--raw_context_file=FILE]\n"
    "                  [--startup_blob=FILE] [DESCRIPTION]\n";

// Takes "--name=value" and "--name value".
bool ParseOptions(int argc, char** argv, Options* out) {
  struct Flag {
    const char* name;
    std::string* value;
  } flags[] = {{"--extra_code", &out->extra_code},
               {"--raw_file", &out->raw_file},
               {"--raw_context_file", &out->raw_context_file},
               {"--startup_blob", &out->startup_blob}};
  bool have_description = false;
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    if (arg.compare(0, 2, "--") != 0) {
      if (have_description) return false;
      out->description = arg;
      have_description = true;
      continue;
    }
    Flag* flag = nullptr;
    for (Flag& f : flags) {
      size_t n = strlen(f.name);
      if (arg.compare(0, n, f.name) == 0 && (arg.size() == n || arg[n] == '=')) flag = &f;
    }
    if (!flag) return false;
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      *flag->value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      *flag->value = argv[++i];
    } else {
      return false;
    }
    if (flag->value->empty()) return false;
  }
  return true;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  bool ok = f && fwrite(data, 1, size, f) == size;
  if (f && fclose(f) != 0) ok = false;
  if (!ok) fprintf(stderr, "mksnapshot: cannot write %s: %s\n", path.c_str(), strerror(errno));
  return ok;
}

Bytes self_hosted_cache;

bool KeepSelfHostedCache(JSContext*, JS::SelfHostedCache cache) {
  self_hosted_cache.assign(cache.begin(), cache.end());
  return true;
}

// Compiles `source` under `filename` and encodes the result. On failure the error is printed.
bool CompileAndEncode(JSContext* cx, const std::string& filename, const std::string& source,
                      bool full_parse, RefPtr<JS::Stencil>* stencil_out, Bytes* out) {
  JS::CompileOptions opts(cx);
  opts.setFileAndLine(filename.c_str(), 1);
  if (full_parse) opts.setForceFullParse();
  JS::SourceText<mozilla::Utf8Unit> text;
  RefPtr<JS::Stencil> stencil;
  if (text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed))
    stencil = JS::CompileGlobalScriptToStencil(cx, opts, text);
  kesh::RegisterScriptSource(filename, source);
  if (!stencil) {
    kesh::ReportPendingException(cx);
    return false;
  }
  JS::TranscodeBuffer buffer;
  if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
    JS_ClearPendingException(cx);
    fprintf(stderr, "mksnapshot: cannot encode the compiled %s\n", filename.c_str());
    return false;
  }
  out->assign(buffer.begin(), buffer.end());
  if (stencil_out) *stencil_out = std::move(stencil);
  return true;
}

// Every built-in script but the configuration, which is data.
bool CompileLibrary(JSContext* cx, kesh::snapshot::StartupImageWriter* writer) {
  for (const kesh::NativeSource* s = kesh::kNativeSources; s->name; s++) {
    std::string name = s->name;
    if (name == "config") continue;
    std::string source(s->source, s->length);
    if (name != "kesh") source = kesh::kModuleWrapperHead + source + kesh::kModuleWrapperTail;
    Bytes code;
    if (!CompileAndEncode(cx, name + ".js", source, true, nullptr, &code)) return false;
    writer->AddScript(name, std::move(code));
  }
  return true;
}

// Compiles the extra code and runs it once in a fresh global, as every context will.
bool CompileExtraCode(kesh::Engine* engine, const std::string& path, Bytes* out) {
  JSContext* cx = engine->cx();
  std::string source;
  if (!ReadFile(path, &source)) {
    fprintf(stderr, "mksnapshot: cannot read %s: %s\n", path.c_str(), strerror(errno));
    return false;
  }
  JS::RootedObject global(cx, engine->NewGlobal());
  if (!global) return false;
  JSAutoRealm ar(cx, global);
  RefPtr<JS::Stencil> stencil;
  if (!CompileAndEncode(cx, path, source, getenv("FORCE_COMPILE") != nullptr, &stencil, out))
    return false;
  JS::CompileOptions opts(cx);
  JS::InstantiateOptions instantiate(opts);
  JS::RootedScript script(cx, JS::InstantiateGlobalStencil(cx, instantiate, stencil));
  JS::RootedValue ignored(cx);
  if (!script || !JS_ExecuteScript(cx, script, &ignored)) {
    kesh::ReportPendingException(cx);
    return false;
  }
  return true;
}

std::string DescribeImage(const Bytes& image) {
  kesh::snapshot::Words w =
      kesh::snapshot::WordsFor(image.data(), image.size(), kesh::EngineBuildHash());
  std::string out = "{\"size\": " + std::to_string(image.size()) + ", \"reservations\": [";
  for (size_t i = 0; i < w.size(); i++) out += (i ? ", " : "") + std::to_string(w[i]);
  return out + "]}";
}

bool WriteOutputs(const Options& options, const Bytes& startup, const Bytes& context) {
  bool ok = true;
  if (!options.raw_file.empty()) ok &= WriteFile(options.raw_file, startup.data(), startup.size());
  if (!options.raw_context_file.empty())
    ok &= WriteFile(options.raw_context_file, context.data(), context.size());
  if (!options.startup_blob.empty()) {
    Bytes group;
    kesh::snapshot::AppendGroup(&group, startup, context, kesh::EngineBuildHash());
    ok &= WriteFile(options.startup_blob, group.data(), group.size());
  }
  if (!options.description.empty()) {
    std::string text = "{\"startup\": " + DescribeImage(startup) +
                       ",\n \"context\": " + DescribeImage(context) + "}\n";
    ok &= WriteFile(options.description, text.data(), text.size());
  }
  return ok;
}

int Make(const Options& options) {
  // The maker starts from nothing: it makes the images.
  kesh::Engine engine(kesh::EngineOptions(), uv_default_loop(), kesh::EngineImages(),
                      KeepSelfHostedCache);
  if (!engine.ok()) {
    fprintf(stderr, "mksnapshot: cannot start the engine\n");
    return 1;
  }
  JSContext* cx = engine.cx();
  Bytes startup, context;
  {
    JS::RootedObject global(cx, engine.NewGlobal());
    if (!global) return 1;
    JSAutoRealm ar(cx, global);
    kesh::snapshot::StartupImageWriter writer;
    if (!CompileLibrary(cx, &writer)) return 1;
    writer.SetSelfHostedCache(self_hosted_cache);
    startup = writer.Finish();
  }
  if (!options.extra_code.empty() && !CompileExtraCode(&engine, options.extra_code, &context))
    return 1;
  return WriteOutputs(options, startup, context) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fputs(kUsage, stderr);
    return 9;
  }
  if (!kesh::Engine::InitializeProcess(kesh::EngineOptions(), kesh::EngineBuildId())) {
    fprintf(stderr, "mksnapshot: cannot start the engine\n");
    return 1;
  }
  int status = Make(options);
  kesh::Engine::ShutdownProcess();
  return status;
}
