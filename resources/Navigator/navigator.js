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

// The notice list scrolls upwards through its box as a marquee does: it comes in below the
// box, leaves at the top and comes in again; the mouse over the box stops it and leaving it
// starts it again. It moves a line at a time at the marquee's pace (1 px every 60 ms), so the
// page is drawn anew once for each line rather than many times a second; a page that cannot
// be seen does not move it at all.
function scrollNotices(id) {
  var box = document.getElementById(id);
  var list = box && box.firstElementChild;
  if (!list) return;
  var line = 24, pace = line * 60;
  var offset = box.clientHeight, hovered = false, timer = null;
  var place = function () { list.style.transform = "translateY(" + offset + "px)"; };
  var step = function () {
    offset -= line;
    if (offset < -list.offsetHeight) offset = box.clientHeight;
    place();
  };
  var run = function () {
    var go = !hovered && !document.hidden;
    if (go && !timer) timer = window.setInterval(step, pace);
    if (!go && timer) {
      window.clearInterval(timer);
      timer = null;
    }
  };
  box.addEventListener("mouseenter", function () { hovered = true; run(); });
  box.addEventListener("mouseleave", function () { hovered = false; run(); });
  document.addEventListener("visibilitychange", run);
  place();
  run();
}
