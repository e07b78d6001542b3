// Builds the shared precompiled header (kestranel_pch.h); nothing else.
