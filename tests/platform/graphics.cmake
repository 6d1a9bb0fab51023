# The platform layer's graphics: pictures, the canvas, JPEG decoding, the
# windowless controls as their form paints them, and the timer. The test
# program carries a JPEG and a strip bitmap as resources.
hotkey_test_suite(platform_graphics_tests
    platform/GraphicsTest.cpp
    platform/WindowlessControlsTest.cpp
    platform/TimerTest.cpp
    platform/GraphicsTest.rc
)
