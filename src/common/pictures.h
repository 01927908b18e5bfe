#pragma once

// Registers the program's pictures (resources/), which live in the static window library and are
// not registered by themselves. Every window that shows one calls this first; repeated calls are cheap.
void initPictures();
