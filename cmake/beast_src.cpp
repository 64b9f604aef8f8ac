// Beast's compiled parts (its HTTP parser, WebSocket handshake helpers, SHA-1 and zlib), once for
// every program: ext_beast compiles them separately.
#include <boost/beast/src.hpp>
