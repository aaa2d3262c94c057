#pragma once

// gmock is not part of the run front end's GoogleTest drop-in.
#error \
    "gmock/gmock.h: gmock is not covered by the run front end's GoogleTest drop-in; keep mocks on GoogleTest, or write the test double by hand"
