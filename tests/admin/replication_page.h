#pragma once

// The replication page as the tests open and read it.
#include <functional>

#include <gtest/gtest.h>
#include <wx/stattext.h>

#include "admin/replication_view.h"
#include "tests/support/screenshot.h"

inline ReplicationView* OpenReplicationView(wxWindow* parent, const Connection& model, const wxString& name)
{
    auto* view = new ReplicationView(parent, model, name);
    parent->SendSizeEvent();
    view->SetInterval(3);
    EXPECT_TRUE(WaitUntil([view] { return view->Refreshes() > 0; }));
    return view;
}

// Reads again until done() holds of what the page shows.
inline bool RefreshedUntil(ReplicationView* view, const std::function<bool()>& done, int milliseconds = 20000)
{
    return WaitUntil(
        [&] {
            const unsigned before = view->Refreshes();
            view->RefreshNow();
            WaitUntil([&] { return view->Refreshes() > before; });
            return done();
        },
        milliseconds);
}

// Reads again until the page's summary holds the text.
inline bool ReplicationShows(ReplicationView* view, const wxString& text, int milliseconds = 20000)
{
    return RefreshedUntil(view, [&] { return view->Summary()->GetLabel().Contains(text); }, milliseconds);
}
