"""The Orvanta image-editing control.

    import orvanta
    c = orvanta.Control()
    c.LoadImage("photo.jpg")
    c.Sharpen()
    pixels = c.GetImageArray()          # numpy array (height, width, 4): B, G, R, A
    c.JpegQuality = 80
    c.on("OnDropFile", print)

Every member of the control is reached by its name, late-bound: methods are
called, properties read and written as attributes.
"""
from ._orvanta import _Control

__all__ = ["Control"]


class Control(_Control):
    """One control. Members by name; GetImageArray and LoadFromImageArray
    exchange numpy arrays of shape (height, width, 4)."""

    def __getattr__(self, name):
        kind = _Control._kind(name)
        if kind == "property":
            return self._call(name)
        if kind == "method":
            return lambda *args: self._call(name, *args)
        raise AttributeError("the control has no member " + name)

    def __setattr__(self, name, value):
        if _Control._kind(name) is None:
            raise AttributeError("the control has no property " + name)
        self._put(name, value)

    def __dir__(self):
        return sorted(set(super().__dir__()) | set(_Control.members()))
