// Asio's TLS, compiled once; only what speaks TLS links it.
#include <boost/asio/ssl/impl/src.hpp>
