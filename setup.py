# The extension _rollvex built by the project's own CMake (the option ROLLVEX_PYTHON), so that
# pip and python -m build compile it with the same flags as every other target.
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DROLLVEX_PYTHON=ON", "-DROLLVEX_TESTS=OFF",
                        "-DPython_EXECUTABLE=" + sys.executable], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", build, "--target", "_rollvex", "--parallel", jobs],
                       check=True)
        built = os.path.join(build, "python", "rollvex",
                             os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(ext_modules=[Extension("rollvex._rollvex", sources=[])], cmdclass={"build_ext": CMakeBuild})
