// 导航窗口: the home page's small behaviours.

// The shortcut picture under the mouse grows a little (state 1) and shrinks
// back when the mouse leaves (state 0).
function changeImageState(image, state) {
  if (!image || !image.classList) return;
  if (state == 1) image.classList.add("menuImageHot");
  else image.classList.remove("menuImageHot");
}

// The main table always fills the window's height, also after a resize.
function setFullHeight(id) {
  var table = document.getElementById(id);
  if (!table) return;
  var fit = function () {
    var h = window.innerHeight || document.documentElement.clientHeight;
    table.style.height = h + "px";
  };
  fit();
  window.addEventListener("resize", fit);
}
