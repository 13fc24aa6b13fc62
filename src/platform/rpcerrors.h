#pragma once

#include <stdexcept>
#include <string>

// Failures of a remote call. Each carries a technical (not Turkish) text; callers decide what the
// user sees. The proxy catches nothing: these reach the caller unchanged.
class RpcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The transport failed: connect refused, timeout, peer closed. The connection is closed afterwards.
class ConnectionError : public RpcError {
public:
    using RpcError::RpcError;
};

// The server ran the method and reported an error; the text is the server's, unchanged.
class ServerError : public RpcError {
public:
    using RpcError::RpcError;
};

// The peer sent something we cannot accept: a bad frame, a value of the wrong kind, a bad record.
class ProtocolError : public RpcError {
public:
    using RpcError::RpcError;
};
