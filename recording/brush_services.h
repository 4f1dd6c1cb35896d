// The engine interfaces the recorder reads live with the engine.
#pragma once

#include "brush/engine_interfaces.h"
