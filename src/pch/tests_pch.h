// Precompiled for the test programs.
#pragma once
#include "pch/logic_pch.h"
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
