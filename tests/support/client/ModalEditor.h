#pragma once
// Runs a record editor modal, as its list opens it, with a test's steps.
#include <gtest/gtest.h>

#include "tests/support/client/WindowWaits.h"

// Shows the editor with exec(); once ready(editor) holds, runs steps(editor). An editor the
// steps left open fails the test and is closed with its 取消 (BitBtn3Click). The editor is
// deleted afterwards; steps that never ran fail the test too.
template <class Editor, class Steps, class Ready>
void RunModalEditor(Editor* e, const Steps& steps, const Ready& ready) {
    bool ran = false;
    OnNextModal([&](QWidget* m) {
        EXPECT_EQ(m, e);
        EXPECT_TRUE(WaitFor([&] { return ready(*e); }));
        steps(*e);
        ran = true;
        if (e->isVisible()) {
            ADD_FAILURE() << "the steps left the editor open";
            e->BitBtn3Click();
        }
    });
    e->exec();
    delete e;
    EXPECT_TRUE(ran);
}
