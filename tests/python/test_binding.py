"""The Python binding: members by name, numpy pixel arrays, events."""
import numpy as np
import pytest

import orvanta


def picture(h=3, w=4):
    # B, G, R, A bytes that differ at every pixel.
    y, x = np.mgrid[0:h, 0:w]
    return np.stack([x * 40 + 1, y * 60 + 2, (x + y) * 20 + 3, np.full_like(x, 255)], axis=-1).astype(np.uint8)


def test_image_array_round_trip():
    c = orvanta.Control()
    assert c.GetImageArray() is None  # no image yet
    pixels = picture()
    assert c.LoadFromImageArray(pixels) is True
    assert (c.ImageWidth, c.ImageHeight) == (4, 3)
    back = c.GetImageArray()
    assert back.shape == (3, 4, 4) and back.dtype == np.uint8
    np.testing.assert_array_equal(back, pixels)
    # A non-contiguous view goes in as the pixels it shows.
    wide = np.zeros((3, 8, 4), np.uint8)
    wide[:, ::2] = pixels
    assert c.LoadFromImageArray(wide[:, ::2])
    np.testing.assert_array_equal(c.GetImageArray(), pixels)


def test_image_array_shape_is_checked():
    c = orvanta.Control()
    with pytest.raises(ValueError):
        c.LoadFromImageArray(np.zeros((3, 4, 3), np.uint8))
    with pytest.raises(ValueError):
        c.LoadFromImageArray(np.zeros(48, np.uint8))


def test_effect_by_name():
    c = orvanta.Control()
    pixels = picture()
    c.LoadFromImageArray(pixels)
    c.Invert()
    out = c.GetImageArray()
    np.testing.assert_array_equal(out[..., :3], 255 - pixels[..., :3])
    assert c.UndoEnable is True
    c.Undo()
    np.testing.assert_array_equal(c.GetImageArray()[..., :3], pixels[..., :3])


def test_properties_and_arguments_by_name():
    c = orvanta.Control()
    c.JpegQuality = 150  # clamped by the control
    assert c.JpegQuality == 100
    c.JpegQuality = 35
    assert c.jpegquality == 35  # names are case-insensitive, as for IDispatch
    with pytest.raises(AttributeError):
        c.NoSuchMember
    with pytest.raises(AttributeError):
        c.ImageWidth = 5  # read-only
    with pytest.raises(TypeError):
        c.NewImage(4)  # takes width and height
    with pytest.raises(ValueError):
        c.JpegQuality = 2 ** 40
    assert "LoadImage" in orvanta.Control.members() and "OnDropFile" in orvanta.Control.events()


def test_files_by_name(tmp_path):
    c = orvanta.Control()
    c.LoadFromImageArray(picture())
    path = str(tmp_path / "card.png")
    assert c.SaveImage(path, 4) is True
    d = orvanta.Control()
    assert d.LoadImage(path) is True
    np.testing.assert_array_equal(d.GetImageArray(), picture())
    assert d.LoadImage(str(tmp_path / "missing.png")) is False


def test_event_callback(tmp_path):
    c = orvanta.Control()
    dropped = []
    c.on("OnDropFile", lambda name: dropped.append(name))
    c.on("ondropfile", lambda name: dropped.append(name.upper()))  # a second callback, any case
    c.window(200, 100)
    paths = [str(tmp_path / "a.png"), str(tmp_path / "b.jpg")]
    c.drop(paths)  # the control reports the first file of a drop
    assert dropped == [paths[0], paths[0].upper()]
    with pytest.raises(ValueError):
        c.on("NoSuchEvent", print)
    with pytest.raises(TypeError):
        c.on("OnDropFile", 5)


def test_callback_exception_reaches_the_caller(tmp_path):
    c = orvanta.Control()

    def fail(name):
        raise KeyError(name)

    c.on("OnDropFile", fail)
    c.window(10, 10)
    with pytest.raises(KeyError):
        c.drop([str(tmp_path / "x.png")])
