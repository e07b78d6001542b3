#pragma once

// Registers the media types that pages create from QML (the file and stream players, the picture
// render, the volume and speaker controls) under the import names the pages use. GUI thread,
// before the first page loads; the program and the page tests share it.
void registerMediaQmlTypes();
