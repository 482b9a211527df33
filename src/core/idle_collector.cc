#include "core/idle_collector.h"

#include <js/GCAPI.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kesh {

namespace {

// How long the loop must have gone without a minor collection. A shrinking collection of a
// server's heap takes a few milliseconds, so even a check that fires between two requests of
// a light load costs nothing measurable.
constexpr uint64_t kQuietMs = 4000;

}  // namespace

IdleCollector::IdleCollector(Environment* env) {
  uv_timer_init(env->event_loop(), &timer_);
  timer_.data = env;
  uv_unref(reinterpret_cast<uv_handle_t*>(&timer_));
  env->RegisterHandleCleanup(reinterpret_cast<uv_handle_t*>(&timer_));
  minor_collections_ = JS_GetGCParameter(env->cx(), JSGC_MINOR_GC_NUMBER);
  uv_timer_start(&timer_, OnTimer, kQuietMs, kQuietMs);
}

void IdleCollector::OnTimer(uv_timer_t* timer) {
  Environment* env = static_cast<Environment*>(timer->data);
  IdleCollector* self = env->part<IdleCollector>();
  JSContext* cx = env->cx();
  uint32_t minor = JS_GetGCParameter(cx, JSGC_MINOR_GC_NUMBER);
  if (minor != self->minor_collections_) {
    self->minor_collections_ = minor;
    self->collected_ = false;
    return;
  }
  if (self->collected_) return;
  JS::PrepareForFullGC(cx);
  JS::NonIncrementalGC(cx, JS::GCOptions::Shrink, JS::GCReason::API);
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  self->minor_collections_ = JS_GetGCParameter(cx, JSGC_MINOR_GC_NUMBER);
  self->collected_ = true;
}

}  // namespace kesh
