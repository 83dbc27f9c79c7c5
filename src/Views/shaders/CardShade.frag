#version 440
// A feed card's picture with its shade in one opaque pass. The shade (black over the picture:
// the dimming down to the text band, then the band darkening to its end) comes from the
// vertices, so that cards of one theme differ only in their vertices and draw together. Without
// a picture (loading, failed) the texture is a transparent point and the shade lies over the
// card's colour, so that the text stays readable.
layout(location = 0) in vec2 pictureAt;
layout(location = 1) in float shade;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The card's colour, under a picture's transparent parts and alone while there is no picture.
    vec4 background;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 picture = texture(source, pictureAt);
    vec3 under = picture.rgb + background.rgb * (1.0 - picture.a);
    fragColor = vec4(under * (1.0 - shade), 1.0) * qt_Opacity;
}
