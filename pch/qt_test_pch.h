// GoogleTest, Qt and QTest for the test programs of the Qt layer.
#pragma once

#include "pch/test_pch.h"
#include "pch/ui_pch.h"

#include <QDir>
#include <QTest>
