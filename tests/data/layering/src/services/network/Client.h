#pragma once

#include "utilities/Low.h"
