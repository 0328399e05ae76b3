/*
 * Holds the installed GearService in a file-scope pointer and supplies a learn default that
 * declines.
 */
#include "platform/midi/GearService.h"

namespace korvane {

namespace {
GearService* g_service = nullptr;  // main thread only
}  // namespace

std::string GearService::learn(ControlAction, Learned) { return "MIDI learn is not available"; }

void GearService::install(GearService* service) { g_service = service; }

GearService* GearService::instance() { return g_service; }

}  // namespace korvane
