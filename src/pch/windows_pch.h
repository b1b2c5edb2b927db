// Precompiled for every windows library.
#pragma once
#include "pch/logic_pch.h"
#include <QtWidgets>
