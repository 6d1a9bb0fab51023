// A form to put windowed controls on: a fresh application and form per
// test, freed with the application.
#pragma once

#include "platform/TApplication.h"
#include "platform/TForm.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

class WindowedFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_.Initialize();
        form_ = new TForm(&app_, "TWindowedTestForm");
        form_->Position = poScreenCenter;
        form_->SetClientSize(420, 320);
    }

    void ShowForm()
    {
        form_->Show();
        ASSERT_TRUE(PumpUntil([this] { return IsWindowVisible(form_->Handle()) != FALSE; }));
    }

    TApplication app_;
    TForm* form_ = nullptr;
};
