"""Builds armafit._core with the project's own CMake build, so pip and `cmake --install`
compile the same sources with the same flags. Needs the source checkout around python/
(CMakeLists.txt one level up), CMake, a C++ compiler, dlib, Boost and pybind11 headers."""

import atexit
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

project_root = pathlib.Path(__file__).resolve().parent.parent


def project_version():
    # The version lives in project() of the top-level CMakeLists.txt alone.
    text = (project_root / "CMakeLists.txt").read_text()
    return re.search(r"project\(armafit VERSION ([0-9.]+)", text).group(1)


class cmake_build_ext(build_ext):
    def build_extension(self, extension):
        if not (project_root / "CMakeLists.txt").is_file():
            raise RuntimeError(f"armafit: no CMakeLists.txt in {project_root}; install from a "
                               "source checkout (pip install ./python inside it)")
        build_dir = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(project_root), "-B", str(build_dir),
                     "-DCMAKE_BUILD_TYPE=Release", "-DARMAFIT_BUILD_TESTS=OFF",
                     "-DARMAFIT_BUILD_CLI=OFF", "-DARMAFIT_BUILD_PYTHON=ON",
                     f"-DARMAFIT_PYTHON={sys.executable}"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 1, 8)))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "armafit_core",
                        "--parallel", jobs], check=True)
        built = build_dir / "python" / "armafit" / pathlib.Path(self.get_ext_filename(extension.name)).name
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


# pip builds in the tree it is given: setuptools' build/ and armafit.egg-info/ go to a
# scratch directory of this run instead, so the source tree stays as it was checked out.
scratch = pathlib.Path(tempfile.mkdtemp(prefix="armafit-setup-"))
atexit.register(shutil.rmtree, scratch, ignore_errors=True)

setup(version=project_version(),
      ext_modules=[Extension("armafit._core", sources=[])],
      cmdclass={"build_ext": cmake_build_ext},
      options={"build": {"build_base": str(scratch / "build")},
               "egg_info": {"egg_base": str(scratch)}})
