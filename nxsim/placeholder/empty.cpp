// Keeps the library non-empty until the stand-in has sources.
