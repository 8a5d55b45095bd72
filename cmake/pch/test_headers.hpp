// Precompiled for every test program: GoogleTest and gMock on top of the libraries' heavy headers.
#pragma once

#include "library_headers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <asio/use_future.hpp>
