#pragma once

// What both gear benchmarks stand on: a dummy JACK server, an engine on it with the gear link
// attached, a test client, and a looped 120 BPM track of three eight-beat blocks ready to play.
#include <cstdio>
#include <memory>
#include <string>

#include "BenchContent.h"
#include "engine/KVAudioEngine.h"
#include "gear/GearLink.h"
#include "midi/JackPeer.h"
#include "model/Session.h"
#include "model/VXTrack.h"
#include "model/VXTrackItem.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadRunLoop.h"

namespace korvane::bench {

struct GearBenchRig {
    explicit GearBenchRig(int period) : server(period) {}

    // Starts everything; false (with the reason on stderr) where JACK or the link cannot start.
    bool start(const JackSyncPorts::Options& options) {
        std::string whyNot;
        if (!server.start(&whyNot)) {
            std::fprintf(stderr, "no JACK server: %s\n", whyNot.c_str());
            return false;
        }
        BenchContent& content = benchContent();
        notifications.setMainRunLoop(&loop);
        KVAudioEngine::Collaborators collaborators{
            .mainLoop = loop,
            .layout = content.catalogue.layout(),
            .notifications = notifications,
            .backend = AudioBackendFactory::Kind::Jack,
        };
        collaborators.backendOptions.jackServerName = server.name();
        engine = std::make_unique<KVAudioEngine>(std::move(collaborators));
        gear = GearLink::attach(*engine, session, loop, options, &whyNot);
        if (!gear) {
            std::fprintf(stderr, "no gear link: %s\n", whyNot.c_str());
            return false;
        }
        if (!peer.open(server.name())) return false;
        auto track = std::make_shared<VXTrack>();
        for (int i = 0; i < 3; ++i)
            track->addTrackItem(std::make_shared<VXTrackItem>(i % 2, 0, 0, 8));
        session.setStyle(&content.style);
        session.setTrack(track);
        engine->setCurrentStyle(&content.style);
        engine->setCurrentTrack(track);
        engine->setCountIn(0);
        return true;
    }

    test::JackTestServer server;
    ThreadRunLoop loop;
    NotificationCenter notifications;
    Session session;  // what the engine plays, read by the link
    std::unique_ptr<KVAudioEngine> engine;
    std::unique_ptr<GearLink> gear;
    test::JackPeer peer;
};

}  // namespace korvane::bench
