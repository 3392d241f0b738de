#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "db/connect_attempt.h"
#include "tests/support/held_events.h"

// Connects through a real attempt, as the connection dialog does; the
// outcome's handle is the caller's.
inline ConnectOutcome ConnectThroughAttempt(const ConnectParams& params)
{
    HeldEvents events;
    bool called = false;
    ConnectOutcome kept;
    auto attempt = std::make_unique<ConnectAttempt>(events, params, [&](ConnectOutcome& outcome) {
        called = true;
        kept.handle = outcome.handle;
        outcome.handle = nullptr;
        kept.facts = outcome.facts;
        kept.error = outcome.error;
    });
    const auto start = std::chrono::steady_clock::now();
    while (!called && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        events.Deliver();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    attempt.reset();
    EXPECT_TRUE(called);
    return kept;
}
