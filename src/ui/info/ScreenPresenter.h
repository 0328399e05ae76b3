#pragma once

namespace korvane {

class VXView;
class VXViewController;

// Shows screens over the one they were opened from. Main thread only.
namespace ScreenPresenter {

// Over the whole of `host`'s parent (the stage): the screen fades in over 0.3 s on top of
// `host`, which stops taking touches and keys until the screen is dismissed. The screen's view
// becomes a child of the stage; the caller owns the controller until `dismiss`.
void presentOver(VXView* host, VXViewController* screen);
// Fades the screen out over 0.3 s, gives the screen below its touches back, then deletes the
// screen.
void dismiss(VXViewController* screen);

// A full screen on the application's screen stack with the cross-fade (the stack then owns
// it), or, with no stack (a screen shown on its own), presented over `host` as above.
void pushFade(VXView* host, VXViewController* screen);
// Leaves a screen pushed by pushFade.
void popFade(VXViewController* screen);

}  // namespace ScreenPresenter

}  // namespace korvane
