# korva_avi: the AVI writer with its RIFF/OpenDML layer and compressors, and the capture
# statistics text. Plain C++ over POSIX and libjpeg-turbo.
find_package(JPEG REQUIRED)

add_library(korva_avi STATIC
    AviWriter.cpp
    CaptureStatsText.cpp
    FrameCompressor.cpp
    MeasuredVideoRate.cpp
    MotionJpegCompressor.cpp
    RiffAviFile.cpp
)
korva_defaults(korva_avi)
target_link_libraries(korva_avi PUBLIC JPEG::JPEG)
