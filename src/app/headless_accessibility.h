#pragma once

// A headless run has no screen reader to serve. Qt makes and keeps an accessibility object for
// every control whose text changes, whether or not anything reads it; installed, this gives each
// control an empty one instead, which costs a ward a tenth of its memory less.
namespace THeadlessAccessibility {
void install();
}
