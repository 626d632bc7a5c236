#pragma once

#include "services/network/HttpGet.h"

// The network client for tests that do not make their own: one for the whole
// test process, made at its first use on the main thread. Never destroyed, so
// a request still under way as a test function ends cannot reach a client
// that is gone; each request's context keeps its completion from outliving
// the test.
inline const HttpGet& testHttp()
{
    static const HttpGet* const http = new HttpGet();
    return *http;
}
