// presenter.h -- the loop's presenter: the rules' slide frames, holds and banner on the window
#pragma once

#include "rules/presenter.h"

// The presenter the loop hands the rules: a slide frame is drawSlideFrame, a
// frame drawMaze without countdown, the banner showSwordBanner, a hold one
// kit::Sleep. Called by the tick (runGames) and by tests that play the rules
// on the screen.
const Presenter* screenPresenter();
