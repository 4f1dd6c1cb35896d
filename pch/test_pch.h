// GoogleTest and the standard headers of the core's test programs.
#pragma once

#include "pch/core_pch.h"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
