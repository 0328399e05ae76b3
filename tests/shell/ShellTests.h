#pragma once

#include <QObject>

// One factory per QtTest class of this program; the shared main runs them in turn.
QObject* newNoticeBarTest();
QObject* newQuitSaverTest();
QObject* newStartupTest();
QObject* newRemoteControlTest();
QObject* newStageWindowTest();
QObject* newInstanceTest();
