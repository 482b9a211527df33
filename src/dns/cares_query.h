// DNS queries of the cares_wrap binding: one wrapper per query in flight, the answer parsers,
// and the channel's server list.
#ifndef KESH_CARES_QUERY_H_
#define KESH_CARES_QUERY_H_

#include <jsapi.h>

namespace kesh {
namespace cares_wrap {

// Defines the query functions, getServers, setServers, strerror and the QueryReqWrap
// constructor on `target`. The Environment gets its channel when one of them first needs it.
bool InitializeQueries(JSContext* cx, JS::HandleObject target);

}  // namespace cares_wrap
}  // namespace kesh

#endif  // KESH_CARES_QUERY_H_
