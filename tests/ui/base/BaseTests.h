#pragma once

#include <QObject>

// One factory per QtTest class of this program; the shared main runs them in turn.
QObject* newAlertAndNoticeTest();
QObject* newFaceCacheTest();
QObject* newGestureTest();
QObject* newImageAndFontTest();
QObject* newLayoutEngineTest();
QObject* newQtRunLoopTest();
