#pragma once

#include "services/network/Client.h"
