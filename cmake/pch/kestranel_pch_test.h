// The tests' precompiled header: the common one and the parts of QtTest every test uses. qtest.h
// itself tests QT_GUI_LIB and QT_WIDGETS_LIB, which differ between tests, so each test parses it.
#pragma once
#ifdef __cplusplus
#include "kestranel_pch.h"
#include <QtTest/qtestcase.h>
#include <QtTest/qsignalspy.h>
#endif
