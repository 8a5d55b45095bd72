// Precompiled for every benchmark: Google Benchmark on top of the libraries' heavy headers.
#pragma once

#include "library_headers.hpp"

#include <benchmark/benchmark.h>
